# SPDX-License-Identifier: MIT
# The packager's preprocessor flags, and the hardening that distributions
# apply, on every build unless UNHEXDUMP_HARDEN is off.
# CMake takes CXXFLAGS and LDFLAGS from the environment but not CPPFLAGS,
# where packagers put the preprocessor's flags (Debian's _FORTIFY_SOURCE).
set(UNHEXDUMP_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING "Preprocessor flags, from CPPFLAGS")
separate_arguments(packager_cppflags UNIX_COMMAND "${UNHEXDUMP_CPPFLAGS}")
add_compile_options(${packager_cppflags})

if(UNHEXDUMP_HARDEN)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "HAVE${flag}" have_flag)
    check_cxx_compiler_flag(${flag} ${have_flag})
    if(${have_flag})
      add_compile_options(${flag})
    endif()
  endforeach()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  # Fortification needs the optimiser and gets in the sanitizers' way; a
  # packager's own definition is left alone, since a second one warns.
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  set(packager_flags "${UNHEXDUMP_CPPFLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
  if(NOT packager_flags MATCHES "_FORTIFY_SOURCE" AND NOT UNHEXDUMP_SANITIZE AND NOT UNHEXDUMP_FUZZ)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
endif()
