#include "results/ResultsActions.h"

#include "results/ResultsModel.h"

namespace fs {

void copyResultsToClipboard(const ResultsActionContext&) {}

void saveResults(const ResultsActionContext&, ResultsFileFormat) {}

void clearResults(const ResultsActionContext& context) { context.results.clearRows(); }

}  // namespace fs
