# Sourced by the scripts for what more than one of them needs; runs nothing itself.

# The release tree's options (scripts/test's release tree, and the scripts that build that tree
# or the Windows tree alone): -g1 line tables keep file and line in every report and make the
# cold build faster; test code compiles at -O0, the program's code at -O2. One set, so that a
# script building the tree alone does not make the next run of another rebuild it.
ksby_release_options=(-DKSBY_UNITY=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DKSBY_WERROR=ON
    -DKSBY_TEST_OPTIMIZATION=-O0)

# Wine's programs: on the PATH, else where Debian's wine64 package puts them.
ksby_wine64="$(command -v wine64 || echo /usr/lib/wine/wine64)"
ksby_wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
