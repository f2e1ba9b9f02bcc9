# Debian's hardening flags, as dpkg-buildflags gives them with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all on Debian 12: set here so that every
# build has them, not only a package build (cpack reads no dpkg-buildflags).
# Position-independent programs are the compiler's default on Debian.
# Only for ELF targets: the Windows cross-build links with another linker.
if(NOT GLOSSIK_HARDENING OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Fortified calls need the optimiser (GCC warns without it, an error under
# GLOSSIK_WERROR), and hide faults from AddressSanitizer, whose own checks
# do the same job there. Flags handed in already (CXXFLAGS from
# dpkg-buildflags) choose their own level.
if(NOT GLOSSIK_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
# Relocations resolved at start and then made read-only.
add_link_options(LINKER:-z,relro LINKER:-z,now)
