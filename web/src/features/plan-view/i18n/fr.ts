// Texts of the plan page.
export const fr = {
  planView: {
    choosePlanner: "Choisis le Planning Agent.",
    architecturePending: "L’architecture doit être décidée avant le plan.",
    analysisNotPublished: "Publie et complète l’analyse actuelle avant de générer le plan.",
    seedObjective: "Plan à compléter",
    choicesChanged: "Le plan a modifié les choix confirmés.",
    planTitle: "Work Plan",
    startDate: "Date de départ",
    mode: "Mode",
    mode_milestones: "Jalons",
    mode_sprints: "Sprints",
    generate: "Générer le plan",
    generating: "Génération du plan…",
    stop: "Interrompre",
    jobProgress: "Traitement du plan",
    desktopNeeded: "Ouvre le projet dans l’application de bureau avec les agents activés.",
    publishedPlanMissing: "La révision publiée du plan n’est pas disponible.",
    planChanged: "Le plan a changé : recharge la révision actuelle avant d’enregistrer.",
    analysisChanged: "Le plan doit utiliser la révision actuelle de l’analyse.",
    localDraftDiffers: "Un brouillon local différent existe. Compare-le avant d’enregistrer cette modification.",
  },
};
