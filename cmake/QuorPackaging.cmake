# The Debian package of the application (cpack -G DEB in the build folder): what `cmake --install`
# puts under the prefix, with the runtime libraries found from the binary and the QML modules the
# windows load, which no library dependency names.
# Installing and packaging take what was built (build the quortranslate target first) instead of
# building every test and benchmark of the project.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quortranslate")
set(CPACK_PACKAGE_VENDOR "QuorTech")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Live speech translation with subtitles")
set(CPACK_PACKAGE_DESCRIPTION
    "QuorTranslate shows a running transcript of what is said, its translation and floating subtitles.")
set(CPACK_PACKAGE_CONTACT "QuorTech <support@quortech.io>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES TRUE)
# The QML modules, the sound server and the libraries the program loads when first needed are not
# in its shared-library dependencies.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtquick-shapes, pipewire, libespeak-ng1, libsoxr0, libqrencode4, libsodium23")
# The bundled Inter writes Latin, Greek and Cyrillic only; the languages the application names and
# transcribes in other scripts fall back to these.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, xdg-utils, fonts-noto-core, fonts-noto-cjk")
include(CPack)
