# A script that an interpreter runs (sh edits_its_script.sh FILE): it
# edits itself, as a user editing the script during a campaign does, then
# answers.
echo "# edited" >>"$0"
echo "s UNKNOWN"
