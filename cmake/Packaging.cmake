# A Debian package of whatever the install rules put in place: both
# programs, their manual pages, the desktop entry and the icons.
#   cmake --workflow --preset release && (cd build/release && cpack)
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lvdimport")
set(CPACK_PACKAGE_VENDOR "LVDImport developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts Lorevault documents (.lv) into Palm databases for the handheld reader")
set(CPACK_PACKAGE_DESCRIPTION
    "LVDImport converts Lorevault reference documents (.lv) into Palm OS databases \
(.pdb, type LeVu, creator LVDB) that the handheld reader opens, and queues them \
for the next HotSync. It comes as a dialog program (LVDImport) and a command-line \
tool (lvdtool) over the same engine.")
set(CPACK_PACKAGE_CONTACT "LVDImport developers <lvdimport@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "LVDImport developers <lvdimport@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps works out the library packages (wxWidgets, libstdc++, ...)
# from the installed executables.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/;/fuzz/corpus-work/")
include(CPack)
