# Packs the site into a zip that a rebuild gives again byte for byte: the
# members in the order of their names, each with the build's time (in UTC) and
# the modes a umask of 022 gives, whatever the machine's clock, zone and umask.
#   cmake -DSITE=folder -DTOP=name -DZIP=file -DEPOCH=seconds -P site_zip.cmake
# The site's files lie in the zip's one folder TOP.
set(stage ${ZIP}.stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${TOP})
file(COPY ${SITE}/ DESTINATION ${stage}/${TOP}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB_RECURSE members RELATIVE ${stage} LIST_DIRECTORIES false ${stage}/${TOP}/*)
list(SORT members)
list(JOIN members "\n" list)
file(WRITE ${ZIP}.members "${list}\n")
file(REMOVE ${ZIP})
# SOURCE_DATE_EPOCH sets every time a member holds (its modification, access
# and change times), where --mtime would set only the first.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC SOURCE_DATE_EPOCH=${EPOCH}
                        ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip --files-from=${ZIP}.members
                WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${stage} ${ZIP}.members)
