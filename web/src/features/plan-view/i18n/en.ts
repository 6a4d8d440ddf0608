// Texts of the plan page.
export const en = {
  planView: {
    choosePlanner: "Choose the Planning Agent.",
    architecturePending: "The architecture must be decided before the plan.",
    analysisNotPublished: "Publish and complete the current analysis before generating the plan.",
    seedObjective: "Plan to complete",
    choicesChanged: "The plan changed the confirmed choices.",
    planTitle: "Work Plan",
    startDate: "Start date",
    mode: "Mode",
    mode_milestones: "Milestones",
    mode_sprints: "Sprints",
    generate: "Generate plan",
    generating: "Generating the plan…",
    stop: "Stop",
    jobProgress: "Plan work",
    desktopNeeded: "Open the project in the desktop app with agents enabled.",
    publishedPlanMissing: "The plan's published revision is not available.",
    planChanged: "The plan changed: reload the current revision before saving.",
    analysisChanged: "The plan must use the analysis's current revision.",
    localDraftDiffers: "A different local draft exists. Compare it before saving this change.",
  },
};
