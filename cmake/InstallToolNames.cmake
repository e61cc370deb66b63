# Install-time half of the tool names: included by the install script with POLYSUM_BINDIR,
# POLYSUM_TOOL_NAMES, POLYSUM_BUILT_PROGRAM and POLYSUM_PROGRAM_NAME set. The install
# script itself sets no policies.
cmake_policy(VERSION 3.25)

# The staged bin directory: DESTDIR, then the install-time prefix unless bindir is absolute.
function(polysum_bin_dir out)
  set(dir "${POLYSUM_BINDIR}")
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  set(${out} "$ENV{DESTDIR}${dir}" PARENT_SCOPE)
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

function(polysum_entry_exists path out)
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Runs before the program is copied. The copy replaces the file rather than rewriting it,
# and the program never replaces an existing name, so names still linked to an outdated
# program are removed here; only names identical to the installed program are touched.
function(polysum_unlink_outdated_tool_names)
  polysum_bin_dir(dir)
  set(program "${dir}/${POLYSUM_PROGRAM_NAME}")
  if(NOT EXISTS "${program}")
    return()
  endif()
  polysum_same_content("${program}" "${POLYSUM_BUILT_PROGRAM}" current)
  if(current)
    return()
  endif()
  foreach(name IN LISTS POLYSUM_TOOL_NAMES)
    if(EXISTS "${dir}/${name}" AND NOT IS_SYMLINK "${dir}/${name}")
      polysum_same_content("${dir}/${name}" "${program}" ours)
      if(ours)
        message(STATUS "Unlinking: ${dir}/${name} (its program is being replaced)")
        file(REMOVE "${dir}/${name}")
      endif()
    endif()
  endforeach()
endfunction()

# Runs after the program is copied: the program links the names itself. Its report says
# "failed" for every name that exists already, so each name is judged here instead.
function(polysum_link_tool_names)
  polysum_bin_dir(dir)
  set(program "${dir}/${POLYSUM_PROGRAM_NAME}")
  set(present)
  foreach(name IN LISTS POLYSUM_TOOL_NAMES)
    polysum_entry_exists("${dir}/${name}" exists)
    if(exists)
      list(APPEND present "${name}")
    endif()
  endforeach()

  # POLYSUM_EMULATOR is empty unless the program was built for another machine.
  execute_process(COMMAND ${POLYSUM_EMULATOR} "${program}" -install "${dir}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program} -install ${dir} failed (${status}):\n${report}")
  endif()

  set(missing)
  foreach(name IN LISTS POLYSUM_TOOL_NAMES)
    set(path "${dir}/${name}")
    polysum_entry_exists("${path}" exists)
    if(NOT exists)
      list(APPEND missing "${path}")
    elseif(NOT name IN_LIST present)
      message(STATUS "Installing: ${path} (hard link to polysum)")
    else()
      polysum_same_content("${path}" "${program}" same)
      if(same)
        message(STATUS "Up-to-date: ${path}")
      else()
        message(WARNING "${path} exists and is not this polysum; it was left as it is.")
      endif()
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " missing_text)
    message(FATAL_ERROR "Could not create:\n  ${missing_text}\n${program} reported:\n${report}")
  endif()
endfunction()
