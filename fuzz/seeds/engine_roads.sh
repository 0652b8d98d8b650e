#!/usr/bin/env bash
# Seeds of fuzz_engine_roads: ordinary days with the tools (connect, edits of the user's
# own, key changes, restores, dotfiles links, a tool moved, a step interrupted), none of
# them a finding. Read one as steps: VC_ROADS_STEPS=1 fuzz_engine_roads <seed file>.
echo "$(cd "$(dirname "$0")" && pwd)/engine_roads"
