# What `cmake --install` puts in place: the library, its headers, a CMake package and a pkg-config file.

include(CMakePackageConfigHelpers)

set(FOTOQUEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/fotoquel)

install(TARGETS fotoquel EXPORT fotoquelTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY include/fotoquel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT fotoquelTargets NAMESPACE fotoquel:: DESTINATION ${FOTOQUEL_CMAKE_DIR})

configure_package_config_file(cmake/fotoquelConfig.cmake.in fotoquelConfig.cmake INSTALL_DESTINATION ${FOTOQUEL_CMAKE_DIR})
write_basic_package_version_file(fotoquelConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/fotoquelConfig.cmake ${PROJECT_BINARY_DIR}/fotoquelConfigVersion.cmake
        DESTINATION ${FOTOQUEL_CMAKE_DIR})

# The pkg-config file finds the prefix from where it lies, so the installed tree can move.
set(pkgconfig_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH FOTOQUEL_PKGCONFIG_TO_PREFIX /${pkgconfig_dir} /)
configure_file(cmake/fotoquel.pc.in fotoquel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/fotoquel.pc DESTINATION ${pkgconfig_dir})
