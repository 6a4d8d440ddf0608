// The header's search over projects, tasks by number and the office directory.
export { GlobalSearch, SEARCH_PROJECT_EVENT } from "./components/GlobalSearch";
export { loadOfficeDirectory, type DirectoryQuery } from "./model/searchApi";
export { parseTaskNumberQuery, personName, type DirectoryRow } from "./model/searchOptions";
