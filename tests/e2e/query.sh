#!/usr/bin/env bash
# A new user's first query on a database built by delvekit-build: Add opens the index
# list, a typed prefix finds the index, typing finds the term, Enter puts the set in the
# query panel, Search reports the hits and moves the selection to Display.
source "$(dirname "$0")/lib.sh"
make_small_db
start_with_word_set SMALL ban
wait_for '║     ║ WORDS +║ BAN +║ +[0-9]+ ║'
search_for_hits
keys q
wait_for 'EXIT=0'
echo PASS
