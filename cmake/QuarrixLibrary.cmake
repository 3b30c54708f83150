# quarrix_add_library(NAME SOURCE EXPORT VERSION DESCRIPTION)
# A shared library that exports the one routine EXPORT and nothing else;
# VERSION is the library's own (1.2.0 for Quarrix1_2, 1.3.0 for Quarrix1_3).
#
# Linux: hidden visibility everywhere and a version script that keeps only
# EXPORT.  Windows: NAME.dll without a "lib" prefix, the library entry
# function as the image's entry point, the export names of the module-definition file NAME.win32.def or
# NAME.win64.def, and the GCC runtime linked in statically so that the DLL
# imports nothing but KERNEL32.dll and msvcrt.dll.
function(quarrix_add_library name source export version description)
  add_library(${name} SHARED ${source})
  set_target_properties(${name} PROPERTIES QUARRIX_VERSION ${version} QUARRIX_DESCRIPTION "${description}")
  target_link_libraries(${name} PRIVATE quarrix_dll_common quarrix_core quarrix_warnings)
  target_compile_options(${name} PRIVATE -fno-exceptions)
  target_include_directories(${name} INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(def ${CMAKE_CURRENT_SOURCE_DIR}/${name}.win32.def)
    else()
      set(def ${CMAKE_CURRENT_SOURCE_DIR}/${name}.win64.def)
    endif()
    # A version resource naming product, version and bitness.
    string(REPLACE "." ";" parts ${version})
    list(GET parts 0 RC_MAJOR)
    list(GET parts 1 RC_MINOR)
    list(GET parts 2 RC_PATCH)
    set(RC_NAME ${name})
    set(RC_VERSION ${version})
    set(RC_DESCRIPTION "${description}")
    set(RC_EXPORT ${export})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(RC_BITNESS "32-bit")
    else()
      set(RC_BITNESS "64-bit")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/dll_common/windows_entry.cpp ${def}
      ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
    # The entry point is DllMain itself, without the C runtime's start-up
    # code: that code gives the image a thread-local-storage directory, and
    # for an image with one DisableThreadLibraryCalls fails.  The libraries
    # need no start-up: no static constructors, no atexit handlers, and
    # msvcrt.dll initialises itself.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(entry _DllMain@12)
    else()
      set(entry DllMain)
    endif()
    set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      # The import library for C and C++ programs that include the header:
      # their stdcall reference is the decorated _EXPORT@BYTES, which must
      # import the DLL's plain name.  The linker's import library, made from
      # the export names, holds _EXPORT and __EXPORT@BYTES instead, so it is
      # made again here with dlltool, the decoration killed on import, from
      # the module-definition file that ships for hosts' own import libraries
      # (a test's control library without one keeps the linker's).
      set(import_def ${CMAKE_CURRENT_SOURCE_DIR}/${name}.import.win32.def)
      if(EXISTS ${import_def})
        add_custom_command(TARGET ${name} POST_BUILD
          COMMAND ${CMAKE_DLLTOOL} --def ${import_def} --kill-at --dllname ${name}.dll
            --output-lib $<TARGET_LINKER_FILE:${name}>
          COMMENT "import library of ${name} for stdcall references")
      endif()
    endif()
    target_link_options(${name} PRIVATE -nostartfiles -Wl,--entry=${entry} -Wl,--disable-auto-import
      -static-libgcc -static-libstdc++ -Wl,--no-undefined)
  else()
    set(version_script ${CMAKE_CURRENT_BINARY_DIR}/${name}.map)
    file(WRITE ${version_script} "{\n  global: ${export};\n  local: *;\n};\n")
    target_link_options(${name} PRIVATE -Wl,--version-script=${version_script})
    # Sanitizer runtimes come with the executable that loads the library.
    if(NOT QUARRIX_SANITIZE AND NOT QUARRIX_FUZZ)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${name} PROPERTIES LINK_DEPENDS ${version_script})
  endif()
endfunction()

# quarrix_install_library(NAME): installs the library into the package's
# export set, with a pkg-config file NAME.pc giving its version.  On Linux the library gets that VERSION and the SONAME
# libNAME.so.MAJOR; the unversioned libNAME.so stays beside it, the name
# that hosts load at run time and link against.
function(quarrix_install_library name)
  get_target_property(version ${name} QUARRIX_VERSION)
  get_target_property(description ${name} QUARRIX_DESCRIPTION)
  if(NOT WIN32)
    string(REGEX MATCH "^[0-9]+" major ${version})
    set_target_properties(${name} PROPERTIES VERSION ${version} SOVERSION ${major})
  endif()
  install(TARGETS ${name} EXPORT QuarrixTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  quarrix_install_pkg_config(${name} ${version} "${description}")
  quarrix_install_module_definition(${name})
endfunction()

# On Windows, NAME's module-definition file beside the DLL, for hosts that
# make their own import library with GNU or LLVM dlltool (the commands are
# in it), where the library's folder has one.
function(quarrix_install_module_definition name)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(def ${CMAKE_CURRENT_SOURCE_DIR}/${name}.import.win32.def)
  else()
    set(def ${CMAKE_CURRENT_SOURCE_DIR}/${name}.import.win64.def)
  endif()
  if(WIN32 AND EXISTS ${def})
    install(FILES ${def} DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME ${name}.def)
  endif()
endfunction()

# quarrix_install_pkg_config(NAME VERSION DESCRIPTION): installs NAME.pc,
# which links -lNAME with the public headers on the include path.
function(quarrix_install_pkg_config name version description)
  # The prefix relative to the .pc file, so that the installed tree can move.
  file(RELATIVE_PATH PC_UP /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" PC_UP "${PC_UP}")  # ../.. (one slash before the libdir, not two)
  set(PC_NAME ${name})
  set(PC_VERSION ${version})
  set(PC_DESCRIPTION "${description}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/package/quarrix.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# quarrix_add_host_library(NAME SOURCES...): a library with a C interface
# for hosts, beside the routine libraries (the batch loops, the reference,
# the mathematics): the public headers on its include path, the project's
# version, on Windows NAME.dll with the GCC runtime linked in, installed into
# the package's export set.
function(quarrix_add_host_library name)
  add_library(${name} SHARED ${ARGN})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PRIVATE quarrix_warnings)
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  if(WIN32)
    set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    target_link_options(${name} PRIVATE -static)
  endif()
  install(TARGETS ${name} EXPORT QuarrixTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  quarrix_install_module_definition(${name})
endfunction()
