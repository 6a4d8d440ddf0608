// Texts of the new task dialog and its draft review.
export const it = {
  tasks: {
    newActivity: "Nuova attività",
    taskTitle: "Titolo",
    namePlaceholder: "Nome attività",
    chooseProject: "Scegli progetto",
    uploadAttachment: "Carica allegato",
    attachmentsHint: "Trascina o incolla qui immagini e documenti.",
  },
  taskApproval: {
    review: "Revisiona",
    reviewing: "Prerevisione in corso…",
    needTitle: "Inserisci un titolo.",
    failed: "Prerevisione non riuscita. Riprova: il task non è stato creato.",
    missingProject: "Scegli un progetto per eseguire la prerevisione AI prima di creare il task.",
    contextUnavailable: "Non puoi prerevisionare bozze per questo progetto. Verifica i permessi o riprova.",
    loading: "Caricamento prerevisione…",
    asyncInstructions:
      "Il task richiede approvazione: viene creato subito e la prerevisione AI prosegue in background.",
    draftInstructions: "Il progetto richiede la prerevisione AI della bozza prima di creare il task.",
    optionalInstructions: "La prerevisione AI è facoltativa. Puoi richiederla prima di creare il task.",
    draftIncomplete: "Completa descrizione e checklist revisori prima della prerevisione.",
    draftComplete: "La bozza è completa per la prerevisione.",
    unavailable: "La prerevisione AI richiesta si esegue solo nell’app desktop con la cartella del progetto collegata.",
    aiLocalOnly: "Il parere AI si genera solo nell’app desktop con la cartella del progetto collegata.",
    aiLoadingAgents: "Caricamento degli agenti in corso…",
    chooseReviewer: "Scegli un revisore AI tra gli agenti dell’account.",
    noAgents: "Nessun agente disponibile per la prerevisione.",
    draftReviewer: "Revisore AI della bozza",
  },
  newTask: {
    draftReviewNotBuilt: "La prerevisione AI delle bozze non è ancora disponibile in questa versione.",
  },
};
