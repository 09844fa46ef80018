# tl_place_page_program(): run once every target is known (deferred to the
# end of the top folder). Each program of the build that links the web view,
# directly or through the libraries it links, gets the page program (the
# WebKit host) beside it as a hard link (WebPageProcessSpawn.h finds it
# there): the app, the tools, the tests and the benchmarks alike, so a
# program copied or moved with its page program still starts it. The
# pages' fontconfig file (resources/webview/fonts.conf, WebPageDisplay) is
# copied beside each of them too. One target refreshes every link and copy
# when the page program or the file changes, and each such program depends on
# it.

# Sets `out` to every executable target under `dir`, its subfolders included.
function(tl_executables_under dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    tl_executables_under(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Sets `out` to TRUE when `target` links `wanted`, directly or through the
# libraries it links; each target's answer is kept (a global property), so
# every target is walked once.
function(tl_links_target target wanted out)
  get_property(known GLOBAL PROPERTY tl_links_${wanted}_${target} SET)
  if(NOT known)
    set_property(GLOBAL PROPERTY tl_links_${wanted}_${target} FALSE)
    get_target_property(type ${target} TYPE)
    set(libraries "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND libraries ${direct})
      endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND libraries ${interface})
    endif()
    list(REMOVE_DUPLICATES libraries)
    foreach(library IN LISTS libraries)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
      set(linked FALSE)
      if(library STREQUAL wanted)
        set(linked TRUE)
      elseif(TARGET ${library})
        get_target_property(aliased ${library} ALIASED_TARGET)
        get_target_property(imported ${library} IMPORTED)
        if(NOT aliased AND NOT imported)
          tl_links_target(${library} ${wanted} linked)
        endif()
      endif()
      if(linked)
        set_property(GLOBAL PROPERTY tl_links_${wanted}_${target} TRUE)
        break()
      endif()
    endforeach()
  endif()
  get_property(answer GLOBAL PROPERTY tl_links_${wanted}_${target})
  set(${out} ${answer} PARENT_SCOPE)
endfunction()

# The folder `target` is built into (a single-configuration build).
function(tl_program_folder target out)
  get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  if(NOT folder)
    get_target_property(folder ${target} BINARY_DIR)
  endif()
  get_filename_component(folder ${folder} ABSOLUTE)
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

function(tl_place_page_program)
  set(pages platform_services_webview_host)
  set(fonts ${PROJECT_SOURCE_DIR}/resources/webview/fonts.conf)
  tl_executables_under(${PROJECT_SOURCE_DIR} programs)
  set(users "")
  set(folders "")
  foreach(program IN LISTS programs)
    tl_links_target(${program} platform_services_webview linked)
    if(linked)
      list(APPEND users ${program})
      tl_program_folder(${program} folder)
      list(APPEND folders ${folder})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  set(placed ${PROJECT_BINARY_DIR}/page-program-placed.stamp)
  set(links "")
  foreach(folder IN LISTS folders)
    list(APPEND links COMMAND ${CMAKE_COMMAND} -E make_directory ${folder})
    foreach(page IN LISTS pages)
      tl_program_folder(${page} home)
      if(NOT folder STREQUAL home)
        list(APPEND links
          COMMAND ${CMAKE_COMMAND} -E rm -f ${folder}/${page}
          COMMAND ${CMAKE_COMMAND} -E create_hardlink $<TARGET_FILE:${page}> ${folder}/${page})
      endif()
    endforeach()
    list(APPEND links COMMAND ${CMAKE_COMMAND} -E copy_if_different ${fonts} ${folder}/fonts.conf)
  endforeach()
  add_custom_command(OUTPUT ${placed}
    ${links}
    COMMAND ${CMAKE_COMMAND} -E touch ${placed}
    DEPENDS ${pages} ${fonts}
    COMMENT "Placing the page program and the pages' fonts file beside every program that starts them"
    VERBATIM)
  add_custom_target(platform_services_webview_page_placed DEPENDS ${placed})
  foreach(program IN LISTS users)
    add_dependencies(${program} platform_services_webview_page_placed)
  endforeach()
endfunction()
