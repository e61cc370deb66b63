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

# Where the tool name `name` is linked: beside the program, or, for the names that
# coreutils has too, in POLYSUM_COREUTILS_NAMES_DIR when that is set.
function(polysum_tool_path name out)
  if(POLYSUM_COREUTILS_NAMES_DIR AND name IN_LIST POLYSUM_COREUTILS_TOOL_NAMES)
    polysum_staged_dir("${POLYSUM_COREUTILS_NAMES_DIR}" dir)
  else()
    polysum_staged_dir("${POLYSUM_BINDIR}" dir)
  endif()
  set(${out} "${dir}/${name}" PARENT_SCOPE)
endfunction()

# Every place an installation may have linked the tool name `name`: for the names that
# coreutils has too, beside the program, in the default directory and in the configured
# one. The caller tells the place the name goes to now from the others.
function(polysum_known_tool_paths name out)
  set(paths)
  if(name IN_LIST POLYSUM_COREUTILS_TOOL_NAMES)
    foreach(dir IN ITEMS "${POLYSUM_BINDIR}" ${POLYSUM_KNOWN_COREUTILS_NAMES_DIRS})
      polysum_staged_dir("${dir}" staged)
      list(APPEND paths "${staged}/${name}")
    endforeach()
  endif()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# The identity of the file that `path` leads to, a symbolic link followed: the mount point
# of its file system, from `df -P`, and its file serial number, from `ls -di`. Both options
# are POSIX, so every system's tools answer. Empty when either cannot tell, or nothing is
# there.
function(polysum_file_identity path out)
  set(${out} "" PARENT_SCOPE)
  if(NOT EXISTS "${path}")
    return()
  endif()
  file(REAL_PATH "${path}" path)
  execute_process(COMMAND ls -d -i -- "${path}" RESULT_VARIABLE ls_status
                  OUTPUT_VARIABLE listing ERROR_QUIET)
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

function(polysum_program_identity out)
  polysum_staged_dir("${POLYSUM_BINDIR}" dir)
  polysum_file_identity("${dir}/${POLYSUM_PROGRAM_NAME}" identity)
  set(${out} "${identity}" PARENT_SCOPE)
endfunction()

# Runs after the program is copied. A name is up to date when it is already a hard link
# to the installed program, and is linked afresh when it is a hard link to the program
# replaced, as after a rebuild. Anything else, every symbolic link included, was put
# there by someone else and is left alone.
function(polysum_link_tool_names)
  polysum_staged_dir("${POLYSUM_BINDIR}" dir)
  set(program "${dir}/${POLYSUM_PROGRAM_NAME}")
  polysum_program_identity(identity)
  set(failed)
  foreach(name IN LISTS POLYSUM_TOOL_NAMES)
    polysum_tool_path("${name}" path)
    set(note "")
    if(IS_SYMLINK "${path}")
      message(WARNING "${path} is a symbolic link, not a hard link to this polysum; "
                      "it was left as it is.")
      continue()
    endif()
    polysum_file_identity("${path}" found)
    if(found AND found STREQUAL identity)
      message(STATUS "Up-to-date: ${path}")
      continue()
    elseif(found AND found STREQUAL POLYSUM_REPLACED_IDENTITY)
      file(REMOVE "${path}")
      set(note ", in place of a hard link to the polysum installed before")
    elseif(EXISTS "${path}")
      message(WARNING "${path} exists and is not this polysum; it was left as it is. "
                      "Remove it and install again to have it linked.")
      continue()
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
    # Each directory once, however it is spelt.
    set(seen "${current_dir}")
    polysum_known_tool_paths("${name}" known_paths)
    foreach(path IN LISTS known_paths)
      if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
        continue()
      endif()
      get_filename_component(dir "${path}" DIRECTORY)
      file(REAL_PATH "${dir}" dir)
      if(dir IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${dir}")
      set(identity "")
      if(NOT IS_SYMLINK "${path}")
        polysum_file_identity("${path}" identity)
      endif()
      if(POLYSUM_REPLACED_IDENTITY AND identity STREQUAL POLYSUM_REPLACED_IDENTITY)
        file(REMOVE "${path}")
        message(STATUS "Removing: ${path} (hard link to the polysum installed before; "
                       "the name is now at ${current})")
      else()
        message(WARNING "${path} is not a hard link to polysum; it was left as it is, "
                        "though the name is now at ${current}.")
      endif()
    endforeach()
  endforeach()
endfunction()

# Runs after the manual page is installed. A name that is the program beside it (a hard
# link to it, or a symbolic link that leads to it), and so on PATH, gets a page of its
# own, as the Debian package gives the names in /usr/bin: a relative symbolic link to
# polysum.1. Any other name gets none, and a page of ours that an earlier installation
# left for it goes: `man md5sum` stays the page of the md5sum that PATH finds, and no page
# documents polysum for a program of someone else's. A page that is not such a link is
# someone else's and stays, with a warning where the name would have one.
function(polysum_link_manual_pages)
  polysum_staged_dir("${POLYSUM_MANDIR}/man1" dir)
  polysum_staged_dir("${POLYSUM_BINDIR}" bin)
  polysum_program_identity(identity)
  foreach(name IN LISTS POLYSUM_TOOL_NAMES)
    set(page "${dir}/${name}.1")
    polysum_file_identity("${bin}/${name}" found)
    set(ours FALSE)
    if(IS_SYMLINK "${page}")
      file(READ_SYMLINK "${page}" target)
      if(target STREQUAL "polysum.1")
        set(ours TRUE)
      endif()
    endif()
    if(NOT identity OR NOT found STREQUAL identity)
      if(ours)
        file(REMOVE "${page}")
        message(STATUS "Removing: ${page} (no polysum at ${bin}/${name})")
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
