// A project's plan as the pages read it: the newest version with its phase
// states and task links, and the progress of its tasks and phases.
export * from "./model/planTypes";
export * from "./model/planProgress";
export {
  emitProjectPlanChanged,
  loadPlanVersions,
  loadProjectPlans,
  PROJECT_PLAN_CHANGED_EVENT,
  type PlanVersion,
} from "./api/planQuery";
export * from "./model/planDiff";
export * from "./model/planValidation";
export {
  approveProjectPlan,
  deleteProjectPlan,
  requestedStartKeys,
  requestProjectPlanStart,
  resumeProjectPlanWork,
} from "./api/planOperations";
export * from "./model/planFile";
export * from "./model/planEditing";
export * from "./model/planBoardTasks";
export * from "./model/planRequirements";
export { loadPlanTaskDetails, type PlanDetails } from "./api/planDetails";
export { usePlanSummary } from "./hooks/usePlanSummary";
export * from "./model/phaseReport";
