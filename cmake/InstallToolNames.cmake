# Install-time half of the tool names: included by the install script with POLYSUM_BINDIR,
# POLYSUM_TOOL_NAMES, POLYSUM_PROGRAM_NAME, POLYSUM_COREUTILS_TOOL_NAMES,
# POLYSUM_COREUTILS_NAMES_DIR, POLYSUM_KNOWN_COREUTILS_NAMES_DIRS (the default directory
# and the configured one) and POLYSUM_MANDIR set. The names are linked here, not by the
# installed program's -install, so that staging a package never runs code built for
# another machine. The install script itself sets no policies.
cmake_policy(VERSION 3.25)

# A staged directory: DESTDIR, then the install-time prefix unless `dir` is absolute.
function(polysum_staged_dir dir out)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  set(${out} "$ENV{DESTDIR}${dir}" PARENT_SCOPE)
endfunction()

function(polysum_bin_dir out)
  polysum_staged_dir("${POLYSUM_BINDIR}" dir)
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# Where the tool name `name` is linked: beside the program, or, for the names that
# coreutils has too, in POLYSUM_COREUTILS_NAMES_DIR when that is set.
function(polysum_tool_path name out)
  if(POLYSUM_COREUTILS_NAMES_DIR AND name IN_LIST POLYSUM_COREUTILS_TOOL_NAMES)
    polysum_staged_dir("${POLYSUM_COREUTILS_NAMES_DIR}" dir)
  else()
    polysum_bin_dir(dir)
  endif()
  set(${out} "${dir}/${name}" PARENT_SCOPE)
endfunction()

# `dir` cleaned and without a trailing slash, so that two spellings of one directory
# compare equal.
function(polysum_clean_dir dir out)
  cmake_path(NORMAL_PATH dir)
  string(REGEX REPLACE "(.)/+$" "\\1" dir "${dir}")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# Every place an installation may have linked the tool name `name`, each once: for the
# names that coreutils has too, beside the program, in the default directory and in the
# configured one. The caller tells the place the name goes to now from the others.
function(polysum_known_tool_paths name out)
  set(paths)
  if(name IN_LIST POLYSUM_COREUTILS_TOOL_NAMES)
    foreach(dir IN ITEMS "${POLYSUM_BINDIR}" ${POLYSUM_KNOWN_COREUTILS_NAMES_DIRS})
      polysum_staged_dir("${dir}" staged)
      polysum_clean_dir("${staged}" staged)
      list(APPEND paths "${staged}/${name}")
    endforeach()
    list(REMOVE_DUPLICATES paths)
  endif()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

function(polysum_same_content first second out)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${first}" "${second}"
                  RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(differs EQUAL 0)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The identity of the file at `path`: the mount point of its file system, from `df -P`, and
# its file serial number, from `ls -i`. Both options are POSIX, so every system's tools
# answer. Empty when either cannot tell.
function(polysum_file_identity path out)
  set(${out} "" PARENT_SCOPE)
  execute_process(COMMAND ls -i -- "${path}" RESULT_VARIABLE ls_status OUTPUT_VARIABLE listing
                  ERROR_QUIET)
  execute_process(COMMAND df -P -- "${path}" RESULT_VARIABLE df_status OUTPUT_VARIABLE usage
                  ERROR_QUIET)
  # ls: "<serial> <path>". df: a header line, then one line whose last field, after the
  # capacity "NN%", is the mount point, which may hold spaces.
  if(NOT ls_status EQUAL 0 OR NOT df_status EQUAL 0 OR
     NOT listing MATCHES "^ *([0-9]+) ")
    return()
  endif()
  set(serial "${CMAKE_MATCH_1}")
  if(NOT usage MATCHES "\n[^\n]* [0-9]+% ([^\n]+)\n$")
    return()
  endif()
  set(${out} "${CMAKE_MATCH_1}:${serial}" PARENT_SCOPE)
endfunction()

# Whether `first` and `second` are one file, a symbolic link never being the file it leads
# to. CMake cannot tell, so the host's tools are asked; where they cannot answer, no two
# entries count as one file.
function(polysum_same_file first second out)
  set(${out} FALSE PARENT_SCOPE)
  if(IS_SYMLINK "${first}" OR IS_SYMLINK "${second}")
    return()
  endif()
  polysum_file_identity("${first}" first_identity)
  polysum_file_identity("${second}" second_identity)
  if(first_identity AND first_identity STREQUAL second_identity)
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# Runs before the program is copied, which may replace the installed one. Names that are
# hard links to that program are noted in POLYSUM_REPLACED_LINKS, and copies of it in
# POLYSUM_REPLACED_COPIES, so that they can be relinked afterwards, and reported for what
# they were, even though the program they matched is gone. The program's identity goes in
# POLYSUM_REPLACED_IDENTITY, so that hard links to it left where a name no longer belongs
# can be told afterwards, whether the program was copied afresh or found up to date.
function(polysum_note_tool_names_of_replaced_program)
  polysum_bin_dir(dir)
  set(program "${dir}/${POLYSUM_PROGRAM_NAME}")
  set(links)
  set(copies)
  set(identity "")
  if(EXISTS "${program}" AND NOT IS_SYMLINK "${program}")
    polysum_file_identity("${program}" identity)
    foreach(name IN LISTS POLYSUM_TOOL_NAMES)
      polysum_tool_path("${name}" path)
      if(NOT EXISTS "${path}" OR IS_SYMLINK "${path}")
        continue()
      endif()
      polysum_same_file("${path}" "${program}" linked)
      if(linked)
        list(APPEND links "${name}")
        continue()
      endif()
      polysum_same_content("${path}" "${program}" copy)
      if(copy)
        list(APPEND copies "${name}")
      endif()
    endforeach()
  endif()
  set(POLYSUM_REPLACED_LINKS "${links}" PARENT_SCOPE)
  set(POLYSUM_REPLACED_COPIES "${copies}" PARENT_SCOPE)
  set(POLYSUM_REPLACED_IDENTITY "${identity}" PARENT_SCOPE)
endfunction()

# Runs after the program is copied. A name is up to date only when it is already a hard
# link to the installed program. A name that is polysum in another form (a copy of it, or
# noted above as the program being replaced) is ours and is linked afresh. Anything else,
# including every symbolic link, was put there by someone else and is left alone.
function(polysum_link_tool_names)
  polysum_bin_dir(dir)
  set(program "${dir}/${POLYSUM_PROGRAM_NAME}")
  set(failed)
  foreach(name IN LISTS POLYSUM_TOOL_NAMES)
    polysum_tool_path("${name}" path)
    set(note "")
    if(IS_SYMLINK "${path}")
      message(WARNING "${path} is a symbolic link, not a hard link to this polysum; "
                      "it was left as it is.")
      continue()
    elseif(EXISTS "${path}")
      polysum_same_file("${path}" "${program}" linked)
      if(linked)
        message(STATUS "Up-to-date: ${path}")
        continue()
      endif()
      polysum_same_content("${path}" "${program}" copy)
      # A hard link to the program replaced may hold the same bytes as this one, so that
      # it would pass for a copy: what the name was before counts first.
      if(name IN_LIST POLYSUM_REPLACED_LINKS)
        set(note ", in place of a hard link to the polysum installed before")
      elseif(copy)
        set(note ", in place of a copy of it")
      elseif(name IN_LIST POLYSUM_REPLACED_COPIES)
        set(note ", in place of a copy of the polysum installed before")
      else()
        message(WARNING "${path} exists and is not this polysum; it was left as it is. "
                        "Remove it and install again to have it linked.")
        continue()
      endif()
      file(REMOVE "${path}")
    endif()
    get_filename_component(path_dir "${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${path_dir}")
    file(CREATE_LINK "${program}" "${path}" RESULT status)
    if(status EQUAL 0)
      message(STATUS "Installing: ${path} (hard link to polysum${note})")
    else()
      list(APPEND failed "${path}: ${status}")
    endif()
  endforeach()
  if(failed)
    list(JOIN failed "\n  " failed_text)
    message(FATAL_ERROR "Could not link ${program} as:\n  ${failed_text}")
  endif()
endfunction()

# Runs after the names are linked. A name that an earlier installation linked where it no
# longer belongs (beside the program, say, before the names that coreutils has too went
# apart) would still come first on PATH: it is removed when it is a hard link to the
# polysum replaced, noted before that was copied over. Anything else there is someone
# else's and stays, with a warning. The directory a name goes to now, under whatever
# spelling or symbolic link, is never touched.
function(polysum_remove_moved_tool_names)
  foreach(name IN LISTS POLYSUM_TOOL_NAMES)
    polysum_tool_path("${name}" current)
    get_filename_component(current_dir "${current}" DIRECTORY)
    file(REAL_PATH "${current_dir}" current_dir)
    polysum_known_tool_paths("${name}" known_paths)
    foreach(path IN LISTS known_paths)
      get_filename_component(dir "${path}" DIRECTORY)
      if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
        continue()
      endif()
      file(REAL_PATH "${dir}" dir)
      if(dir STREQUAL current_dir)
        continue()
      endif()
      set(identity "")
      if(NOT IS_SYMLINK "${path}")
        polysum_file_identity("${path}" identity)
      endif()
      if(POLYSUM_REPLACED_IDENTITY AND identity STREQUAL POLYSUM_REPLACED_IDENTITY)
        file(REMOVE "${path}")
        message(STATUS "Removing: ${path} (hard link to the polysum installed before; "
                       "the name is now at ${current})")
      else()
        message(WARNING "${path} is not a hard link to the polysum installed before; it was "
                        "left as it is, though the name is now at ${current}.")
      endif()
    endforeach()
  endforeach()
endfunction()

# Runs after the manual page is installed. Each name beside the program, and so on PATH,
# gets a page of its own, as the Debian package gives the names in /usr/bin: a relative
# symbolic link to polysum.1. The names kept apart get none, so that `man md5sum` stays
# the page of the md5sum that PATH finds. A page that is not such a link is someone
# else's and stays, with a warning; such a link for a name no longer beside the program
# is removed, unless an entry under that name was left there.
function(polysum_link_manual_pages)
  polysum_staged_dir("${POLYSUM_MANDIR}/man1" dir)
  polysum_bin_dir(bin)
  foreach(name IN LISTS POLYSUM_TOOL_NAMES)
    set(page "${dir}/${name}.1")
    polysum_tool_path("${name}" path)
    get_filename_component(path_dir "${path}" DIRECTORY)
    set(ours FALSE)
    if(IS_SYMLINK "${page}")
      file(READ_SYMLINK "${page}" target)
      if(target STREQUAL "polysum.1")
        set(ours TRUE)
      endif()
    endif()
    if(NOT path_dir STREQUAL bin)
      # A name left beside the program (someone else's file, kept with a warning) is still
      # on PATH, and keeps its page.
      if(ours AND (EXISTS "${bin}/${name}" OR IS_SYMLINK "${bin}/${name}"))
        message(STATUS "Up-to-date: ${page} (${bin}/${name} is still beside the program)")
      elseif(ours)
        file(REMOVE "${page}")
        message(STATUS "Removing: ${page} (${name} is no longer beside the program)")
      endif()
    elseif(ours)
      message(STATUS "Up-to-date: ${page}")
    elseif(EXISTS "${page}" OR IS_SYMLINK "${page}")
      message(WARNING "${page} exists and is not a link to polysum's page; it was left as "
                      "it is.")
    else()
      file(CREATE_LINK "polysum.1" "${page}" RESULT status SYMBOLIC)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "Could not link ${page} to polysum.1: ${status}")
      endif()
      message(STATUS "Installing: ${page} (symbolic link to polysum.1)")
    endif()
  endforeach()
endfunction()
