# Where `cmake --install` puts the Linux clock, and its Debian package (CPack DEB).
#   bin/velmora                                    the program
#   share/velmora/aquarius.bmp                     its picture, found in the current directory
#   share/applications/velmora.desktop             starts it in share/velmora
#   share/icons/hicolor/NxN/apps/velmora.png       the icon, drawn by velmora-make-icon
# Included from the root CMakeLists.txt; does nothing unless the Qt program is built.
if(WIN32 OR NOT TARGET velmora)
  return()
endif()

set(VELMORA_ICON_SIZES 16 20 24 32 48)

# velmora-make-icon writes PNG only when it was built with libpng.
find_package(PNG QUIET)
if(NOT PNG_FOUND)
  message(WARNING "libpng not found: the Linux program is installed without its icon")
  set(VELMORA_ICON_SIZES "")
endif()

set(icon_files "")
foreach(size IN LISTS VELMORA_ICON_SIZES)
  set(png ${CMAKE_BINARY_DIR}/icons/velmora-${size}.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons
                     COMMAND velmora-make-icon --png ${size} ${png}
                     DEPENDS velmora-make-icon
                     COMMENT "Drawing the ${size} x ${size} icon"
                     VERBATIM)
  list(APPEND icon_files ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME velmora.png)
endforeach()
add_custom_target(velmora-icons ALL DEPENDS ${icon_files})

install(TARGETS velmora RUNTIME DESTINATION bin)
install(FILES ${PROJECT_SOURCE_DIR}/resources/aquarius.bmp DESTINATION share/velmora)

# The entry's working directory names the installed picture's folder, which is only
# known when installing: `cmake --install --prefix` and CPack each choose the prefix then.
set(VELMORA_DESKTOP_TEMPLATE ${PROJECT_SOURCE_DIR}/resources/velmora.desktop.in)
install(CODE "
  set(VELMORA_DATA_DIR \"\${CMAKE_INSTALL_PREFIX}/share/velmora\")
  set(desktop_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/velmora.desktop\")
  message(STATUS \"Installing: \${desktop_file}\")
  configure_file(\"${VELMORA_DESKTOP_TEMPLATE}\" \"\${desktop_file}\" @ONLY)
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small analogue desktop clock")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Velmora developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The summary above is the package's synopsis; this is its long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A round clock face, 120 pixels across, that stays above all windows, has no taskbar entry and moves when dragged. A tray icon's menu picks the hands' colour and the background picture.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The menu's captions are Chinese: without a CJK font they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
