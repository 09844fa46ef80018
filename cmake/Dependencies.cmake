# Imported targets for Debian libraries that ship no CMake package of their own.
find_package(PkgConfig REQUIRED)
# cpp-httplib: Debian builds it as a compiled library with OpenSSL and zlib.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
add_library(tl::httplib ALIAS PkgConfig::HTTPLIB)
# Picture decoders for strangers' bytes: libpng and libjpeg-turbo, made and
# fuzzed for untrusted input (stb's decoders take every format they know and
# inflate or rescan without bound), giflib for GIF.
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
add_library(tl::png ALIAS PkgConfig::PNG)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
add_library(tl::jpeg ALIAS PkgConfig::JPEG)
pkg_check_modules(GIF REQUIRED IMPORTED_TARGET GLOBAL libgif)
add_library(tl::gif ALIAS PkgConfig::GIF)
