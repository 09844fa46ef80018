# Imported targets for Debian libraries that ship no CMake package of their own.
find_package(PkgConfig REQUIRED)
# cpp-httplib: Debian builds it as a compiled library with OpenSSL and zlib.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
add_library(tl::httplib ALIAS PkgConfig::HTTPLIB)
