# cmake -DPAGE=man/catalogue.1 -DCHANGELOG=CHANGELOG.md -DVERSION=X.Y.Z -P this: fails unless
# the changelog's newest release, its heading "## VERSION (DATE)", is VERSION, and the page's
# .TH line names VERSION and DATE.
cmake_policy(VERSION 3.25)
file(STRINGS "${CHANGELOG}" release REGEX "^## " LIMIT_COUNT 1)
if(NOT release MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
  message(FATAL_ERROR "${CHANGELOG}: the newest heading, '${release}', is not '## VERSION (DATE)'")
endif()
set(date "${CMAKE_MATCH_2}")
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${CHANGELOG}: the newest release is ${CMAKE_MATCH_1}, the project ${VERSION}")
endif()
file(STRINGS "${PAGE}" th REGEX "^\\.TH " LIMIT_COUNT 1)
set(expected ".TH CATALOGUE 1 ${date} \"catalogue ${VERSION}\" \"User Commands\"")
if(NOT th STREQUAL expected)
  message(FATAL_ERROR "${PAGE} begins '${th}', not '${expected}'")
endif()
