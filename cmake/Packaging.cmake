# The desktop release: what `cmake --install` puts where (the window app, its assets, the menu
# launcher, the icon in four sizes and the AppStream metainfo) and the .deb `cpack -G DEB` builds.
# Only the window app is installed. Relies on GNUInstallDirs and VANTOR_ASSET_INSTALL_DIR, set
# before the window app is built (the app finds its assets at that place relative to bin/).
if(NOT VANTOR_BUILD_SDL)
  return()
endif()

# The app's reverse-DNS id names the launcher, the icon and the metainfo. It is built on
# example.com, the reserved domain the web addresses of the build default to: the project owns
# no domain, and a reserved one can never name somebody else's app. A distributor with a domain
# of their own sets theirs (and keeps it from then on: software centres track an app by its id).
set(VANTOR_APP_ID "com.example.vantor.ChestWorkout" CACHE STRING "Reverse-DNS id of the desktop app")
set(VANTOR_HOMEPAGE_URL "https://example.com/vantor/chest-workout" CACHE STRING "The app's home page")
set(VANTOR_SCREENSHOT_URL "${VANTOR_HOMEPAGE_URL}/screenshots" CACHE STRING
  "Where the screenshots tools/screenshots.sh draws are published (named in the metainfo)")
set(VANTOR_PACKAGE_MAINTAINER "Vantor Apps <apps@example.com>" CACHE STRING "Maintainer of the .deb")
# Who holds the copyright and under which licence the release is given, for the package's
# copyright file: the project names no licence of its own, so a packager sets the real one
# (its short name, and its text with each line after one blank) before release.
set(VANTOR_COPYRIGHT "2026 Vantor Apps" CACHE STRING "Copyright line of the package")
set(VANTOR_LICENSE "Vantor-all-rights-reserved" CACHE STRING "Short name of the app's licence")
set(VANTOR_LICENSE_TEXT " All rights reserved by the copyright holder." CACHE STRING
  "The licence's text, each line after one blank")
# The day the release named by the project version came out: change both together (and add
# its entry to packaging/changelog.in).
set(VANTOR_RELEASE_DATE "2026-12-23")

set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
# The waiter's notifications name the app's launcher.
target_compile_definitions(vantor-waiter PRIVATE VANTOR_APP_ID="${VANTOR_APP_ID}")

# [SECTION] The app and its assets
install(TARGETS vantor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The reminder waiter, which only the app and its autostart entry start.
install(TARGETS vantor-waiter RUNTIME DESTINATION ${VANTOR_WAITER_INSTALL_DIR})
# The library of late services, private to the app (desktop/services.hpp).
install(TARGETS vantor_desktop LIBRARY DESTINATION ${VANTOR_LIBRARY_INSTALL_DIR}
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${PROJECT_SOURCE_DIR}/assets/labels.tsv DESTINATION ${VANTOR_ASSET_INSTALL_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/images DESTINATION ${VANTOR_ASSET_INSTALL_DIR}
  FILES_MATCHING PATTERN "*.svg")

# [SECTION] Launcher and metainfo
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.desktop.in
  ${packaging_out}/${VANTOR_APP_ID}.desktop @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.metainfo.xml.in
  ${packaging_out}/${VANTOR_APP_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${VANTOR_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging_out}/${VANTOR_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# [SECTION] The reminder waiter at login: an XDG autostart entry (GNOME, KDE, Xfce and the
# others start it when the person logs in), a conffile under /etc. It names the app in TryExec,
# so after `apt-get remove` (which keeps conffiles) nothing starts; `purge` removes it.
set(VANTOR_AUTOSTART_NAME vantor-chest-workout-reminders.desktop)
set(VANTOR_AUTOSTART_DIR /etc/xdg/autostart)
configure_file(${PROJECT_SOURCE_DIR}/packaging/reminders-autostart.desktop.in
  ${packaging_out}/${VANTOR_AUTOSTART_NAME} @ONLY)
install(FILES ${packaging_out}/${VANTOR_AUTOSTART_NAME} DESTINATION ${VANTOR_AUTOSTART_DIR})
file(WRITE ${packaging_out}/deb/conffiles "${VANTOR_AUTOSTART_DIR}/${VANTOR_AUTOSTART_NAME}\n")

# [SECTION] Icon: our SVG as it is, and PNGs rasterised from it at build time for the menus and
# docks that want fixed sizes.
set(icon_svg ${PROJECT_SOURCE_DIR}/assets/images/icon.svg)
set(hicolor ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${icon_svg} DESTINATION ${hicolor}/scalable/apps RENAME ${VANTOR_APP_ID}.svg)
find_program(VANTOR_RSVG_CONVERT rsvg-convert)
if(NOT VANTOR_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert (Debian package librsvg2-bin) draws the app's PNG icons: "
    "install it (scripts/install-deps.sh does) or configure with -DVANTOR_BUILD_SDL=OFF")
endif()
set(icon_pngs)
foreach(size 48 128 256)
  set(png ${packaging_out}/icons/${size}x${size}/${VANTOR_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}x${size}
    COMMAND ${VANTOR_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_svg}
    DEPENDS ${icon_svg}
    COMMENT "Drawing the ${size} px icon"
    VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${hicolor}/${size}x${size}/apps)
endforeach()
add_custom_target(vantor_icons ALL DEPENDS ${icon_pngs})

# [SECTION] Screenshots for the metainfo: `cmake --build BUILD --target screenshots` draws every
# screen into BUILD/screenshots, ready to publish under VANTOR_SCREENSHOT_URL.
add_custom_target(screenshots
  COMMAND bash ${PROJECT_SOURCE_DIR}/tools/screenshots.sh ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/screenshots
  DEPENDS vantor-shot
  VERBATIM)

# [SECTION] The manual page, the changelog and the copyright file. The manual page is made at
# build time by help2man from what `vantor --help` and `vantor --version` print, so every
# option the command line has is in it; packaging/vantor.h2m adds what --help does not say.
find_program(VANTOR_HELP2MAN help2man)
if(NOT VANTOR_HELP2MAN)
  message(FATAL_ERROR "help2man (Debian package help2man) makes the manual page: install it "
    "(scripts/install-deps.sh does) or configure with -DVANTOR_BUILD_SDL=OFF")
endif()
# The release day, as the changelog writes it and as the manual page's date (SOURCE_DATE_EPOCH),
# so the package is the same whenever it is built.
execute_process(COMMAND date -u -d "${VANTOR_RELEASE_DATE}" +%s
  OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -R -d "${VANTOR_RELEASE_DATE}"
  OUTPUT_VARIABLE VANTOR_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
set(man_page ${packaging_out}/vantor.1)
add_custom_command(OUTPUT ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
    ${VANTOR_HELP2MAN} --no-info --section=1 --source=Vantor
    --version-string=${PROJECT_VERSION}
    "--name=eight-level chest push-up coach"
    --include=${PROJECT_SOURCE_DIR}/packaging/vantor.h2m
    --output=${man_page} $<TARGET_FILE:vantor>
  COMMAND gzip -9nf ${man_page}
  DEPENDS vantor ${PROJECT_SOURCE_DIR}/packaging/vantor.h2m
  COMMENT "Writing the manual page from vantor --help"
  VERBATIM)
set(CPACK_PACKAGE_NAME vantor-chest-workout)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${packaging_out}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${packaging_out}/copyright @ONLY)
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
  COMMAND gzip -9nkf ${packaging_out}/changelog
  DEPENDS ${packaging_out}/changelog
  VERBATIM)
add_custom_target(vantor_docs ALL DEPENDS ${man_page}.gz ${packaging_out}/changelog.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging_out}/changelog.gz ${packaging_out}/copyright DESTINATION ${doc_dir})

# [SECTION] The .deb. Its dependencies on shared libraries come from the libraries the program
# links (dpkg-shlibdeps, from dpkg-dev); the fonts are data that no library names, so they are the
# one dependency given by hand. xdg-open opens the web addresses.
set(CPACK_PACKAGE_VENDOR Vantor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "eight-level chest push-up coach")
# Lines of at most 79 characters, as Debian's checker asks.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Vantor Chest Workout coaches you through a chest push-up program of eight\n"
  "levels: a fitness test places you, each training day is three sets with\n"
  "timed rests, your feedback moves you through the program, and a record\n"
  "keeps every training day.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${VANTOR_HOMEPAGE_URL})
set(CPACK_PACKAGE_CONTACT ${VANTOR_PACKAGE_MAINTAINER})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
# libnotify is opened at run time for the desktop notifications, and fontconfig where the
# packaged fonts are missing, so no library link names them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libnotify4, libfontconfig1")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging_out}/deb/conffiles)
# The autostart entry's absolute place is where it belongs, not under the prefix.
set(CPACK_WARN_ON_ABSOLUTE_INSTALL_DESTINATION OFF)
include(CPack)
