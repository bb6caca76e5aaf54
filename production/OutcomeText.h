// The words for what batch programming, the write and the profile report, in the
// language the face in front of the user has chosen: the window and srdo-cli both take
// their texts from here. The report keeps its own words, in English, whatever the face.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "production/Batch.h"
#include "production/BatchReport.h"
#include "production/Profile.h"
#include "production/WriteJob.h"

namespace srdo {

// "Profile FILE: field: what is wrong"; profileErrorArg is its argument "FILE: field:
// what is wrong" (Msg::ProfileProblem).
std::string profileErrorText(const ProfileError& e, bool english);
std::string profileErrorArg(const ProfileError& e, bool english);

// The field's name in a verify message.
std::string fieldName(WriteField f, bool english);
// "channel: written 3, read back 1; ID: written 000042, read back 123456".
std::string mismatchText(const std::vector<FieldMismatch>& m, bool english);
// The messages that say what went wrong with a write, with their arguments; none when ok.
std::vector<WriteResult::Said> writeMessages(const WriteResult& r, bool english);

// Why a report cannot be used, naming the report (and the line).
std::string reportProblemText(const ReportProblem& p, bool english);
// What stopped a batch: the argument of Msg::BatchProblem.
std::string batchProblemText(const BatchProblem& p, bool english);
// A port's state in the batch.
std::string_view batchStateText(BatchPortState s, bool english);
// The next ID as it is shown: six digits, or "none left" after the last ID.
std::string nextIdText(long id, bool english);
// How a radio's turn ended, as the window and the console show it.
std::string batchResultText(const BatchOutcome& o, bool english);
// The same as the report's result field keeps it: "ok", "verify failed: channel, id" or
// the error text, in English.
std::string reportResultText(const BatchOutcome& o);

}  // namespace srdo
