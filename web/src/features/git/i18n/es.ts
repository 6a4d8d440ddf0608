import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  kanban: {
    missingDependency: "una dependencia ya no está en el proyecto",
    dependencyNotRun: "«{{name}}» aún no se ha ejecutado",
    dependencyNoBranch: "«{{name}}» no tiene una rama desde la que partir",
    dependencyNoMergedCommit: "«{{name}}» se integró, pero falta el commit registrado",
  },
  errors: {
    taskRepositoryRequired: "La tarea necesita la carpeta local del repositorio.",
    taskWorktreeRequired:
      "El worktree de la tarea no está disponible. La ejecución no puede empezar en la carpeta principal.",
    taskWorktreeBranchMismatch: "El worktree no está en la rama de la tarea {{branch}}. La ejecución se ha detenido.",
    runAborted: "Ejecución interrumpida",
  },
  taskGitComment: {
    completed: "He terminado el trabajo en «{{taskName}}». Está listo para tu revisión.",
    failed: "No he podido completar «{{taskName}}». La tarea aún requiere atención.",
    saved: "Los cambios de la tarea se han guardado. Puedes revisarlos en Plinthwick Tree.",
    unchanged: "Esta ejecución no ha producido cambios nuevos que guardar.",
  },
  taskGit: {
    staleBranch:
      "La rama existente `{{branch}}` ya no parte de `{{base}}`. Descarta la rama incompleta o restaura la rama de partida antes de volver a lanzar la tarea.",
    resolutionFailed: "No se pudo completar la resolución automática de la dependencia {{branch}}. {{reason}}",
    resolutionUnverified: "Resolución no verificada.",
    resolvingConflicts:
      "He detectado conflictos entre los trabajos. Inicio la resolución automática y las comprobaciones del proyecto antes de continuar.",
    conflictsResolved: "Conflictos resueltos e integración verificada. Comprobaciones superadas: {{checks}}.",
    worktreeChanged: "El worktree de la tarea cambió durante la resolución de los conflictos.",
    prepareFailed: "No se pudo crear la rama Git",
    finishFailed: "No se pudo cerrar la rama Git",
    movedToBlocked: "La tarea se ha movido a blocked.",
    linkFailed: "La rama de la tarea no se ha registrado: {{error}}",
  },
  workspace: {
    destBranch: "la rama de destino",
    mergeConflictFrom: " desde la rama `{{branch}}`",
    mergeConflictFailed: "El merge{{origin}} hacia `{{destination}}` ha fallado por conflictos de Git.",
    mergeConflictResolve:
      "Resuelve los conflictos con `{{destination}}`: integra esa rama en la rama de la tarea, arregla todos los archivos en conflicto y haz commit en la rama de la tarea.",
    mergeConflictLeaveReady:
      "No completes tú el merge en la rama de destino: deja la tarea lista para un nuevo merge sin conflictos.",
    resolveConflicts: "Resolver conflictos",
    mergeConflictStartFailed: "No se pudo iniciar la resolución de los conflictos",
    mergeFailed: "La unión de {{source}} en {{target}} ha fallado",
    mergeOkSideFail: "Unión completada, pero no he actualizado el comentario o la columna de la tarea",
    mergedInto: "{{source}} se ha unido en {{target}}",
    noCompare: "No hay punto de comparación para estos cambios",
    yesMerge: "Sí, unir",
    columnMoveRefused: "No tienes permiso para mover tareas a esta columna",
    delegatedMergeUnavailable:
      "La unión en otro ordenador aún no está disponible: abre el proyecto en la app de escritorio en el ordenador con la carpeta.",
    gitDiffTitle: "Diff de Git",
    noBranch: "ninguna rama",
    fromBase: " · desde {{base}}",
    filesSplit: " · {{count}} archivos · vista dividida",
    showImages: "Mostrar fotos",
    hideImages: "Ocultar fotos",
    refresh: "Actualizar",
    noChangesVs: "Ningún cambio respecto a {{base}}.",
    noChangesInRepo: "Ningún cambio en el repositorio.",
    original: "Original",
    modifiedFile: "Modificado",
    imageAbsent: "No hay foto en esta versión.",
    imageUnavailable: "Foto no disponible o demasiado grande para la vista previa.",
    binaryUnavailable: "Archivo binario: la vista dividida no está disponible.",
    noHunkUntracked: "Ningún hunk en el diff de HEAD para este archivo. Puede que no esté versionado.",
    noHunk: "Ningún hunk en el diff de HEAD para este archivo.",
    changeAdded: "Nuevo",
    changeDeleted: "Eliminado",
    changeRenamed: "Renombrado",
    changeModified: "Modificado",
    loginToResolve: "Inicia sesión para que el agente resuelva los conflictos",
    connectFolder: "Conecta la carpeta local del proyecto",
  },
  projects: {
    primaryBranchInvalid: "Usa solo letras, números, punto, guion, guion bajo y barra.",
    localPathRequired: "Indica la carpeta del proyecto en tu ordenador",
    releaseUnavailable: "Releases no activadas o carpeta del proyecto no disponible.",
    releasePlanTargetMismatch: "El destino del plan es distinto de la rama de release configurada.",
    gitInitConfirmTitle: "¿Inicializar Git?",
    gitInitConfirmBody:
      "La carpeta elegida no contiene un repositorio Git. ¿Quieres ejecutar git init en esta ruta?\n\n{{path}}",
    gitInitConfirmAction: "Ejecutar git init",
    gitInitialized: "Repositorio Git inicializado en la carpeta",
    fullAccess: "Acceso completo al ordenador",
    fullAccessUnavailable:
      "El sandbox de la CLI no está disponible en este ordenador: las ejecuciones locales tienen acceso completo.",
    fullAccessOnHint:
      "El agente tiene los mismos poderes que tu usuario en este ordenador: puede leer claves SSH, credenciales y datos personales. Úsalo solo para este proyecto y solo si hace falta.",
    fullAccessOffHint:
      "El agente usa el sandbox de la CLI donde existe (Codex y Cursor solo escriben en el proyecto); Claude Code y Gemini aprueban solos los comandos. Actívalo solo si debes firmar para dispositivos o hacer archive.",
  },
  agentModels: {
    remotePullDirty: "La rama {{branch}} se ha enviado, pero la carpeta local tiene cambios: no la he descargado.",
    remotePullFailed: "No se pudo descargar la rama {{branch}}: {{error}}",
    remotePushFailedShort: "sincronización fallida",
    remoteNotAllowed: "No tienes permiso para usar este ordenador",
    remoteNotIsolated:
      "Este ordenador ejecuta las ejecuciones de otros miembros solo dentro de Docker: instala e inicia Docker",
  },
  merge: {
    authRequired: "Se requiere iniciar sesión",
    projectUnavailable: "No hay un proyecto disponible para comprobar los permisos de merge",
    deliveryHeadsDiffer: "Los planes asociados a la carpeta requieren commits de entrega distintos.",
    commentTitle: "Unión:",
    mergedOnto: "Tarea fusionada en `{{target}}`.",
  },
  account: {
    columnActionConfirm: "{{name}}\n↓\n{{parent}}\n\n¿Unir y borrar la rama de la tarea?",
    columnActionConfirmKeep: "{{name}}\n↓\n{{parent}}\n\n¿Unir y conservar la rama de la tarea?",
    columnActionConfirmTitle: "¿Ejecutar la acción de la columna?",
    columnActionMove: "Mover",
  },
  diffStat: {
    files: "{{count}} archivos",
    additions: "{{count}} líneas añadidas",
    deletions: "{{count}} líneas eliminadas",
  },
};
