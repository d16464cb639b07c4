# SPDX-License-Identifier: MIT
# The packager's preprocessor flags, and the hardening that distributions
# apply, on every build unless UNHEXDUMP_HARDEN is off. A flag that the
# packager's flags hold already is not added again: debhelper folds CPPFLAGS
# into CXXFLAGS, and Debian's flags harden the build themselves.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(given_compile_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} ")
set(given_link_flags " ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${build_type}} ")

# Adds each flag that isn't among the given ones, for compiling (COMPILE)
# or linking (LINK).
function(add_flags_not_given kind)
  foreach(flag IN LISTS ARGN)
    if(kind STREQUAL COMPILE)
      string(FIND "${given_compile_flags}" " ${flag} " at)
      if(at EQUAL -1)
        add_compile_options(${flag})
      endif()
    else()
      string(FIND "${given_link_flags}" " -Wl,${flag} " at)
      if(at EQUAL -1)
        add_link_options(LINKER:${flag})
      endif()
    endif()
  endforeach()
endfunction()

# CMake takes CXXFLAGS and LDFLAGS from the environment but not CPPFLAGS,
# where packagers put the preprocessor's flags (Debian's _FORTIFY_SOURCE).
set(UNHEXDUMP_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING "Preprocessor flags, from CPPFLAGS")
separate_arguments(packager_cppflags UNIX_COMMAND "${UNHEXDUMP_CPPFLAGS}")
add_flags_not_given(COMPILE ${packager_cppflags})

if(UNHEXDUMP_HARDEN)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_flags_not_given(COMPILE -fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "HAVE${flag}" have_flag)
    check_cxx_compiler_flag(${flag} ${have_flag})
    if(${have_flag})
      add_flags_not_given(COMPILE ${flag})
    endif()
  endforeach()
  add_flags_not_given(LINK -z,relro -z,now)
  # Fortification needs the optimiser and gets in the sanitizers' way; a
  # packager's own definition is left alone, since a second one warns.
  # Without a build type the packager's flags say whether they optimise.
  set(packager_flags "${UNHEXDUMP_CPPFLAGS} ${given_compile_flags}")
  set(optimised TRUE)
  if(build_type STREQUAL "" AND NOT given_compile_flags MATCHES " -O[1-9sz]")
    set(optimised FALSE)
  endif()
  if(optimised AND NOT packager_flags MATCHES "_FORTIFY_SOURCE" AND NOT UNHEXDUMP_SANITIZE
     AND NOT UNHEXDUMP_FUZZ)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
endif()
