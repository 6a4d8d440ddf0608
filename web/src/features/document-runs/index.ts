// Agent work on a project's documents: the run that lets an agent write an
// analysis or a plan in the project's folder with checkpoints, the jobs that
// keep such runs going while the user moves on, and their progress panel.
export * from "./model/backgroundJobs";
export * from "./model/delivery";
export * from "./model/runProgress";
export { PROJECT_DOCUMENT_FORMAT_TEXT, ANALYSIS_SKILLS } from "./model/runTexts";
export { resolveDocumentAgent, type ResolvedAgent } from "./api/documentAgent";
export { askDocumentAgent, type StructuredAsk } from "./api/structuredAsk";
export {
  documentWorkspace,
  runDocumentWorkspaceAgent,
  type DocumentRunOptions,
  type DocumentRunResult,
  type PreparedSources,
} from "./api/documentRun";
export { JobProgress } from "./components/JobProgress";
