// Projects and what this computer keeps for each; the project page with its
// overview, actions and reuse.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";

// The page is loaded when first shown (or ahead of it, for a window opened on
// a project): the projects store reads the settings above, and the page
// itself reads the store, the board and the members.
export const ProjectPageShell = preloadableLazy(() =>
  import("./components/ProjectPageShell").then((module) => module.ProjectPageShell),
);
export { ProjectMark } from "./components/ProjectMark";
export { LocalFolderField, type LocalFolderFieldProps } from "./components/LocalFolderField";
export { projectPagePath, viewOfPath, type ProjectView } from "./model/projectViews";
export {
  registerProjectSidePanel,
  type ProjectSidePanelId,
  type ProjectSidePanelProps,
  type ProjectSidePanelRenderer,
} from "./model/sidePanels";
export {
  csvTextBlob,
  sampleProjectCsv,
  SAMPLE_PROJECT_CSV_NAME,
  tasksToCsvRows,
  type CsvTask,
  type ProjectCsvRow,
} from "./model/projectCsv";
export {
  parseProjectCsv,
  ProjectCsvError,
  PROJECT_CSV_MAX_BYTES,
  type ProjectCsvParse,
  type ProjectCsvProblem,
} from "./model/projectCsvImport";
export { PROJECT_REUSE_ERRORS, reuseErrorKey } from "./model/reuseErrors";
export { loadAccountUsers, type AccountUser } from "./api/accountUsers";
export { useProjectReuse, ProjectReuseError, type ProjectTemplate } from "./hooks/useProjectReuse";
