// Texts of the task branch, diff, merge, release and repository set-up flows.
export const it = {
  kanban: {
    missingDependency: "una dipendenza non è più nel progetto",
    dependencyNotRun: "«{{name}}» non è ancora stata eseguita",
    dependencyNoBranch: "«{{name}}» non ha un branch da cui partire",
    dependencyNoMergedCommit: "«{{name}}» è stata integrata, ma manca il commit registrato",
  },
  errors: {
    taskRepositoryRequired: "La task richiede la cartella locale del repository.",
    taskWorktreeRequired:
      "Il worktree della task non è disponibile. L’esecuzione non può partire nella cartella principale.",
    taskWorktreeBranchMismatch: "Il worktree non è sul branch della task {{branch}}. L’esecuzione è stata interrotta.",
    runAborted: "Esecuzione interrotta",
  },
  taskGitComment: {
    completed: "Ho concluso il lavoro su “{{taskName}}”. È pronto per la tua verifica.",
    failed: "Non sono riuscito a completare “{{taskName}}”. Il task richiede ancora attenzione.",
    saved: "Le modifiche della task sono state salvate. Puoi rivederle in Plinthwick Tree.",
    unchanged: "Questa esecuzione non ha prodotto nuove modifiche da salvare.",
  },
  taskGit: {
    staleBranch:
      "Il branch esistente `{{branch}}` non parte più da `{{base}}`. Scarta il branch incompleto oppure ripristina il branch di partenza prima di rilanciare la task.",
    resolutionFailed: "Impossibile completare la risoluzione automatica della dipendenza {{branch}}. {{reason}}",
    resolutionUnverified: "Risoluzione non verificata.",
    resolvingConflicts:
      "Ho rilevato conflitti tra i lavori. Avvio la risoluzione automatica e i controlli del progetto prima di proseguire.",
    conflictsResolved: "Conflitti risolti e integrazione verificata. Controlli superati: {{checks}}.",
    worktreeChanged: "Il worktree della task è cambiato durante la risoluzione dei conflitti.",
    prepareFailed: "Impossibile creare il branch Git",
    finishFailed: "Impossibile chiudere il branch Git",
    movedToBlocked: "La task è stata spostata in blocked.",
    linkFailed: "Il branch della task non è stato registrato: {{error}}",
  },
  workspace: {
    destBranch: "il branch di destinazione",
    mergeConflictFrom: " dal branch `{{branch}}`",
    mergeConflictFailed: "Il merge{{origin}} verso `{{destination}}` è fallito per conflitti Git.",
    mergeConflictResolve:
      "Risolvi i conflitti verso `{{destination}}`: integra quel branch nel branch della task, sistema tutti i file in conflitto e committa sul branch della task.",
    mergeConflictLeaveReady:
      "Non completare tu il merge sul branch di destinazione: lascia la task pronta per un nuovo merge senza conflitti.",
  },
  projects: {
    primaryBranchInvalid: "Usa solo lettere, numeri, punto, trattino, underscore e slash.",
  },
  git: {
    authRequired: "Autenticazione richiesta",
    mergeProjectUnavailable: "Progetto non disponibile per verificare i permessi di merge",
    deliveryHeadsDiffer: "I piani associati alla cartella richiedono commit di consegna diversi.",
  },
};
