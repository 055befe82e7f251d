# Where `cmake --install` puts the Linux clock, and its Debian package (CPack DEB).
#   bin/velmora                                    the program
#   share/velmora/aquarius.bmp                     its picture, found in the current directory
#   share/applications/org.velmora.Velmora.desktop starts it in share/velmora
#   share/icons/hicolor/NxN/apps/velmora.png       the icon, drawn by velmora-make-icon
#   share/metainfo/org.velmora.Velmora.metainfo.xml what software centres list
#   share/man/man1/velmora.1.gz                    the manual page
#   share/doc/velmora/{copyright,changelog.gz}     the licence (DEP-5) and the history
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

# AppStream's component id; the desktop entry is named after it, as AppStream asks.
set(VELMORA_APP_ID org.velmora.Velmora)
# Placeholder: whoever publishes the package puts their own name and address here
# (or passes -DVELMORA_DEB_MAINTAINER=...); it goes into the package, its changelog and
# its copyright file.
set(VELMORA_DEB_MAINTAINER "Velmora packaging (placeholder) <${VELMORA_CONTACT}>"
    CACHE STRING "Maintainer of the Debian package: Name <address>")

# The changelog's newest entry and the metainfo's newest release name the version
# being built; a release that forgets one of them fails here, not in a software centre.
file(STRINGS ${PROJECT_SOURCE_DIR}/resources/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^velmora \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "resources/debian/changelog: the first entry is not version ${PROJECT_VERSION}")
endif()
set(metainfo_source ${PROJECT_SOURCE_DIR}/resources/${VELMORA_APP_ID}.metainfo.xml)
file(STRINGS ${metainfo_source} first_release REGEX "<release " LIMIT_COUNT 1)
if(NOT first_release MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "${metainfo_source}: the first release is not version ${PROJECT_VERSION}")
endif()

install(TARGETS velmora RUNTIME DESTINATION bin)
# A stripped install (CPack's) also drops the compiler's notes, as Debian's dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/velmora\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
")
install(FILES ${PROJECT_SOURCE_DIR}/resources/aquarius.bmp DESTINATION share/velmora)
install(FILES ${metainfo_source} DESTINATION share/metainfo)

include(${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake)
velmora_man_page(velmora.1)
if(VELMORA_MAN_velmora)
  install(FILES ${VELMORA_MAN_velmora}.gz DESTINATION share/man/man1)
endif()

# Debian's documentation files: the copyright file (machine-readable) and the changelog,
# compressed without a name or time in it.
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/copyright ${doc_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog ${doc_dir}/changelog @ONLY)
add_custom_command(OUTPUT ${doc_dir}/changelog.gz
                   COMMAND gzip -9 -n -f -k ${doc_dir}/changelog
                   DEPENDS ${doc_dir}/changelog
                   VERBATIM)
add_custom_target(velmora-changelog ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION share/doc/velmora)

# The entry's working directory names the installed picture's folder, which is only
# known when installing: `cmake --install --prefix` and CPack each choose the prefix then.
set(VELMORA_DESKTOP_TEMPLATE ${PROJECT_SOURCE_DIR}/resources/${VELMORA_APP_ID}.desktop.in)
install(CODE "
  set(VELMORA_DATA_DIR \"\${CMAKE_INSTALL_PREFIX}/share/velmora\")
  set(desktop_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/${VELMORA_APP_ID}.desktop\")
  message(STATUS \"Installing: \${desktop_file}\")
  configure_file(\"${VELMORA_DESKTOP_TEMPLATE}\" \"\${desktop_file}\" @ONLY)
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The package's debug symbols are of no use to anyone without its build; the program
# goes in stripped, as Debian policy wants.
set(CPACK_STRIP_FILES ON)
# The synopsis, then the long description (CPack joins them); lines stay short, since
# package managers show them as they are.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small analogue desktop clock")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora shows a round clock face, 120 pixels across, that stays above all
other windows, has no taskbar entry and moves when dragged.

An icon in the notification area opens its menu, which picks the colour of
the hands and the background picture, shows About, shows the clock or exits
it. The menu's captions are Chinese.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The menu's captions are Chinese: without a CJK font they show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
