# SPDX-License-Identifier: MIT
# The warnings (-Wall -Wextra -Wformat=2), the packager's preprocessor flags, and the hardening that
# distributions apply, on every build unless UNHEXDUMP_HARDEN is off.
#
# The packager's flags win: the hardening goes in front of CMAKE_CXX_FLAGS
# and CMAKE_EXE_LINKER_FLAGS, where CMake put the environment's CXXFLAGS and
# LDFLAGS, so that a flag of theirs that turns a protection off comes after
# it. No flag is given twice: one that the packager's flags hold already is
# not added, and the build type's own flags drop what the packager's give.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
# CMake takes CXXFLAGS and LDFLAGS from the environment but not CPPFLAGS,
# where packagers put the preprocessor's flags (Debian's _FORTIFY_SOURCE).
set(UNHEXDUMP_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING "Preprocessor flags, from CPPFLAGS")
separate_arguments(packager_cppflags UNIX_COMMAND "${UNHEXDUMP_CPPFLAGS}")
separate_arguments(packager_compile_words UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${UNHEXDUMP_CPPFLAGS}")
separate_arguments(packager_link_words UNIX_COMMAND "${CMAKE_EXE_LINKER_FLAGS}")

# The build type's flags without those the packager's give: RelWithDebInfo
# would repeat Debian's -g -O2.
if(build_type)
  separate_arguments(type_words UNIX_COMMAND "${CMAKE_CXX_FLAGS_${build_type}}")
  if(packager_compile_words)
    list(REMOVE_ITEM type_words ${packager_compile_words})
  endif()
  list(JOIN type_words " " CMAKE_CXX_FLAGS_${build_type})
elseif(CMAKE_CXX_FLAGS AND NOT CMAKE_CXX_FLAGS MATCHES "(^| )-O")
  message(STATUS "unhexdump: CXXFLAGS give no -O level and there is no build type, so the build "
                 "is not optimised: add one to CXXFLAGS, or configure with -DCMAKE_BUILD_TYPE=Release")
endif()

# Appends to the list out each flag that the packager's flags don't hold.
function(append_not_given out given)
  set(flags ${${out}})
  foreach(flag IN LISTS ARGN)
    if(NOT flag IN_LIST ${given})
      list(APPEND flags ${flag})
    endif()
  endforeach()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

set(extra_options "")
append_not_given(extra_options packager_compile_words -Wall -Wextra -Wformat=2)
# debhelper folds CPPFLAGS into CXXFLAGS already.
separate_arguments(cxxflags_words UNIX_COMMAND "${CMAKE_CXX_FLAGS}")
append_not_given(extra_options cxxflags_words ${packager_cppflags})
add_compile_options(${extra_options})

if(UNHEXDUMP_HARDEN)
  include(CheckCXXCompilerFlag)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(hardening_compile "")
  append_not_given(hardening_compile packager_compile_words -fstack-protector-strong)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "HAVE${flag}" have_flag)
    check_cxx_compiler_flag(${flag} ${have_flag})
    if(${have_flag})
      append_not_given(hardening_compile packager_compile_words ${flag})
    endif()
  endforeach()
  set(hardening_link "")
  append_not_given(hardening_link packager_link_words -Wl,-z,relro -Wl,-z,now)
  list(JOIN hardening_compile " " hardening_compile)
  list(JOIN hardening_link " " hardening_link)
  string(STRIP "${hardening_compile} ${CMAKE_CXX_FLAGS}" CMAKE_CXX_FLAGS)
  string(STRIP "${hardening_link} ${CMAKE_EXE_LINKER_FLAGS}" CMAKE_EXE_LINKER_FLAGS)
  # Fortification needs the optimiser and gets in the sanitizers' way; a
  # packager's own definition is left alone, since a second one warns.
  # Without a build type the packager's flags say whether they optimise.
  set(optimised TRUE)
  if(build_type STREQUAL "" AND NOT CMAKE_CXX_FLAGS MATCHES "(^| )-O[1-9sz]")
    set(optimised FALSE)
  endif()
  if(optimised AND NOT "${packager_compile_words}" MATCHES "_FORTIFY_SOURCE"
     AND NOT UNHEXDUMP_SANITIZE AND NOT UNHEXDUMP_FUZZ)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
endif()
