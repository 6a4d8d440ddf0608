// Texts of the plan page.
export const es = {
  planView: {
    choosePlanner: "Elige el Planning Agent.",
    architecturePending: "La arquitectura debe decidirse antes del plan.",
    analysisNotPublished: "Publica y completa el análisis actual antes de generar el plan.",
    seedObjective: "Plan por completar",
    choicesChanged: "El plan modificó las elecciones confirmadas.",
    planTitle: "Work Plan",
    startDate: "Fecha de inicio",
    mode: "Modo",
    mode_milestones: "Hitos",
    mode_sprints: "Sprints",
    generate: "Generar plan",
    generating: "Generando el plan…",
    stop: "Detener",
    jobProgress: "Elaboración del plan",
    desktopNeeded: "Abre el proyecto en la app de escritorio con los agentes activados.",
    publishedPlanMissing: "La revisión publicada del plan no está disponible.",
    planChanged: "El plan cambió: recarga la revisión actual antes de guardar.",
    analysisChanged: "El plan debe usar la revisión actual del análisis.",
    localDraftDiffers: "Existe un borrador local distinto. Compáralo antes de guardar este cambio.",
  },
};
