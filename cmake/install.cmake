# What `cmake --install` lays out: the program in bin/ and its FITS decoder process in libexec/tovra/, its documents in share/tovra/ (where it
# looks for them), and what the desktop needs to list it, open its files and show its manual: the
# desktop entry, its icons in the hicolor theme, the alignment file's MIME type, the AppStream
# metadata and the man page.  tests/install checks the tree.

set(tovra_desktop_id org.example.morvane.tovra)
set(desktop_files ${CMAKE_SOURCE_DIR}/resources/desktop)

install(TARGETS tovra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tovra-fits-decoder RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tovra)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/beside_program/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tovra)
install(FILES ${desktop_files}/${tovra_desktop_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_files}/${tovra_desktop_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${desktop_files}/${tovra_desktop_id}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${desktop_files}/tovra.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
