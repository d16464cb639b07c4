# SPDX-License-Identifier: MIT
# The version a build names, from what its sources are:
# - a tarball made by dist: its .tarball-version, which holds the version
#   and the time of the commit it was made from, and wins over git;
# - a git checkout whose top folder is the source folder (never a
#   repository around it): VERSION at the release commit, the last one that
#   set `project(unhexdump VERSION ...)`; VERSION+N.gHASH N commits past it,
#   HASH being HEAD's first 12 hex digits; ".dirty" added when tracked files
#   are changed; VERSION+unknown.gHASH where a shallow clone hides the
#   release commit;
# - anything else: VERSION+unknown.
#
# find_source_version(SOURCE_DIR VERSION GIT PREFIX) sets PREFIX_STRING, the
# version; PREFIX_CLEAN, it without ".dirty"; PREFIX_EPOCH, the commit time
# in seconds since 1970, or empty where nothing tells; PREFIX_FROM_GIT, true
# for a git checkout; PREFIX_DIRTY; and PREFIX_NOTE, a line to say when the
# version can't be told in full, or empty.

function(git_output source_dir git out)
  execute_process(COMMAND "${git}" -C "${source_dir}" ${ARGN}
                  OUTPUT_VARIABLE output ERROR_QUIET RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    set(output "")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

function(find_source_version source_dir version git prefix)
  set(string "${version}+unknown")
  set(epoch "")
  set(from_git FALSE)
  set(dirty FALSE)
  set(note "")
  set(top "")
  if(git AND NOT git MATCHES "-NOTFOUND$")
    git_output("${source_dir}" "${git}" top rev-parse --show-toplevel)
  endif()
  if(top)
    file(REAL_PATH "${top}" top)
  endif()
  file(REAL_PATH "${source_dir}" source_real)
  if(EXISTS "${source_dir}/.tarball-version")
    file(STRINGS "${source_dir}/.tarball-version" lines)
    list(GET lines 0 string)
    list(GET lines 1 epoch)
  elseif(top STREQUAL source_real)
    set(from_git TRUE)
    git_output("${source_dir}" "${git}" head rev-parse HEAD)
    string(SUBSTRING "${head}" 0 12 hash)
    git_output("${source_dir}" "${git}" epoch log -1 --format=%ct HEAD)
    git_output("${source_dir}" "${git}" release
               log -1 --format=%H "-Sproject(unhexdump VERSION ${version} " -- CMakeLists.txt)
    # In a shallow clone, the oldest commit there is seems to add every line.
    git_output("${source_dir}" "${git}" shallow_file rev-parse --git-path shallow)
    if(release AND NOT IS_ABSOLUTE "${shallow_file}")
      set(shallow_file "${source_dir}/${shallow_file}")
    endif()
    if(release AND EXISTS "${shallow_file}")
      file(STRINGS "${shallow_file}" boundary)
      if(release IN_LIST boundary)
        set(release "")
      endif()
    endif()
    if(NOT release)
      set(string "${version}+unknown.g${hash}")
      set(note "unhexdump: the commit that set version ${version} is not in this clone (shallow?), so the version is ${string}")
    else()
      git_output("${source_dir}" "${git}" count rev-list --count ${release}..HEAD)
      if(count EQUAL 0)
        set(string "${version}")
      else()
        set(string "${version}+${count}.g${hash}")
      endif()
    endif()
    git_output("${source_dir}" "${git}" changes status --porcelain --untracked-files=no)
    if(NOT changes STREQUAL "")
      set(dirty TRUE)
    endif()
  endif()
  set(clean "${string}")
  if(dirty)
    string(APPEND string ".dirty")
  endif()
  set(${prefix}_STRING "${string}" PARENT_SCOPE)
  set(${prefix}_CLEAN "${clean}" PARENT_SCOPE)
  set(${prefix}_EPOCH "${epoch}" PARENT_SCOPE)
  set(${prefix}_FROM_GIT "${from_git}" PARENT_SCOPE)
  set(${prefix}_DIRTY "${dirty}" PARENT_SCOPE)
  set(${prefix}_NOTE "${note}" PARENT_SCOPE)
endfunction()
