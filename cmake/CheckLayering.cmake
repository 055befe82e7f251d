# Keeps dependencies pointing one way: shell -> clock -> core, the shell against the
# platform interface only, and each OS backend behind that interface with its own
# system headers to itself. Run as a test: cmake -DSOURCE_DIR=... -P
set(windows_headers "windows\\.h|winuser\\.h|wingdi\\.h|shellapi\\.h|commdlg\\.h|shlobj\\.h")
set(qt_headers "Q[A-Z][A-Za-z]*>|Qt[A-Z][A-Za-z]*/|QtCore|QtGui|QtWidgets|QtDBus")
set(posix_gui_headers "X11/|xcb/|unistd\\.h")
set(posix_headers "sys/|unistd\\.h|fcntl\\.h|dirent\\.h|pthread\\.h|dlfcn\\.h")
set(os_headers "${windows_headers}|${qt_headers}|${posix_gui_headers}")
set(failures "")

# Every #include line of the files under `folder` that matches `forbidden`, skipping
# paths that match `skip` and lines that match the optional fourth argument.
function(check_folder folder forbidden skip)
  set(allowed "${ARGV3}")
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(f IN LISTS files)
    if(NOT skip STREQUAL "" AND f MATCHES "${skip}")
      continue()
    endif()
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
      if(line MATCHES "${forbidden}" AND (allowed STREQUAL "" OR NOT line MATCHES "${allowed}"))
        list(APPEND failures "${f}: ${line}")
      endif()
    endforeach()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The core and the clock speak to no system at all: the files they read are opened by
# the platform's pieces (platform/posix, platform/win32) and handed in.
check_folder(core "\"(clock|shell|platform)/|<(${os_headers}|${posix_headers})" "")
check_folder(clock "\"(shell|platform)/|<(${os_headers}|${posix_headers})" "")
check_folder(platform "\"(clock|shell)/|<(${os_headers}|${posix_headers})"
             "/platform/(win32|qt|posix)/")
# The POSIX system's pieces (the local time, the file opener): its system calls, no toolkit, no window
# system, nothing of the clock or the shell.
check_folder(platform/posix "\"(clock|shell|platform/(win32|qt))/|<(${windows_headers}|${qt_headers}|X11/|xcb/)" "")
check_folder(shell "\"platform/(win32|qt)/|<(${os_headers}|${posix_headers})" "")
# A backend sees the interface and the core, and the tick's arithmetic (a system's
# periodic timer serving the one-shot tick); only its program entry sees the shell.
check_folder(platform/win32 "\"(clock|platform/qt)/|<(${qt_headers}|${posix_gui_headers})" ""
             "\"clock/tick\\.h\"")
check_folder(platform/win32 "\"shell/" "/platform/win32/main\\.cpp$")
check_folder(platform/qt "\"(clock|platform/win32)/|<(${windows_headers})" "")
check_folder(platform/qt "\"shell/" "/platform/qt/main\\.cpp$")
foreach(folder tools fuzz tests/unit tests/support)
  check_folder(${folder} "<(${os_headers})" "")
endforeach()
# The benchmarks' yardsticks are programs of their own that see nothing of the project:
# bench/wine/ a bare Windows window, bench/qt_minimal_tray.cpp a minimal Qt tray program.
check_folder(bench "<(${os_headers})" "/bench/(wine/|qt_minimal_tray\\.cpp$)")
check_folder(bench/wine "\"(core|clock|shell|platform)/" "")
check_folder(bench "\"(core|clock|shell|platform)/" "/bench/(bench_[a-z]+\\.cpp$)")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes that cross the layering:\n  ${text}")
endif()
message(STATUS "layering ok")
