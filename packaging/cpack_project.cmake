# Read by CPack once per generator: every package of the same files has the same bytes.
# Each entry's time is SOURCE_DATE_EPOCH (the build's, cmake/Reproducible.cmake),
# and a zip's local times are UTC's, whatever the time zone of the machine.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_FILL_EPOCH})
endif()
set(ENV{TZ} UTC)
if(CPACK_FILL_PROJECT_CONFIG)
  include(${CPACK_FILL_PROJECT_CONFIG})
endif()
