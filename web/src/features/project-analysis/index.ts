// A project's analysis: the document model with its validation, file form
// and moves, its record in the backend, and the analysis page.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";

export * from "./model/analysisDocument";
export * from "./model/analysisFile";
export * from "./model/analysisWorkflow";
export { technicalSetupFromArchitecture } from "./model/analysisArchitecture";
export {
  emitProjectAnalysisChanged,
  loadProjectAnalysisOfProject,
  MissingPublishedAnalysisError,
  prepareDocumentSources,
  PROJECT_ANALYSIS_CHANGED_EVENT,
  recordPlanGaps,
  type AnalysisRecord,
} from "./api/analysisStore";
export { loadAnalysisForPlan, type AnalysisReference, type AnalysisText } from "./api/analysisForPlan";
export { AnalysisAgentPicker } from "./components/AnalysisAgentPicker";
export { rememberedAnalysisAgent } from "./model/useAnalysisJob";
export { useDocumentReadiness } from "./model/useProjectAnalysis";
// The page loads when first shown.
export const ProjectAnalysisView = preloadableLazy(() =>
  import("./components/ProjectAnalysisView").then((module) => module.ProjectAnalysisView),
);
