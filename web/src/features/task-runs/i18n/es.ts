import type { TextsOf } from "@/platform/i18n/dictionaries";
import type { it } from "./it";

export const es: TextsOf<typeof it> = {
  queue: {
    assignAgent: "Asigna la tarea a un agente de IA para que la ejecute.",
    humanReview: "La revisión la hace una persona. Mueve la tarea a To do solo después de comprobarla.",
    blockedError: "La tarea está bloqueada por un error. Muévela a To do para que el agente la ejecute de nuevo.",
    alreadyDone: "La tarea ya está completada.",
    moveToTodo: "Mueve la tarea a To do cuando esté lista para el agente.",
    runsFromDate: "El agente la ejecuta desde el {{date}}, la fecha de inicio en el Gantt.",
    startingOn: "Iniciando la cola en {{name}}…",
    startedOn: "Cola iniciada en {{name}}",
    startedOnWith: "Cola iniciada en {{name}}. {{message}}",
    startFailedOn: "No se pudo iniciar la cola en {{name}}",
    startFailed: "No se pudo iniciar la cola",
    noAnswer: "El ordenador no ha respondido.",
  },
  workspace: {
    stopTaskFirst: "Detén primero la ejecución en curso en esta tarea.",
    taskNotAgentRunnable: "El agente no puede ejecutar esta tarea.",
    agentsDesktop:
      "Los agentes están disponibles en Plinthwick Office de escritorio. Abre la app para hablar con los modelos.",
    needLocalFolder: "{{name}}: indica la carpeta local del proyecto",
    queueAlreadyRunning: "{{name}}: la cola ya está en marcha, una tarea cada vez.",
    queueStarted: "Cola iniciada",
    noTodoDue: "{{name}}: ninguna To do asignada a ti que venza hoy o ya iniciada en el Gantt.",
    queueInterrupted: "{{name}}: cola interrumpida. La tarea en curso se detiene; las siguientes se quedan en To do.",
    mentionConfiguredAgent:
      "{{name}}: menciona un agente configurado con @Nombre, o configura proveedor y modelo en el agente mencionado",
    configureAssignedAgent: "{{name}}: configura proveedor y modelo en el agente asignado",
    selectTaskModel: "{{name}}: elige un modelo para esta tarea",
    agentDidNotFinish: "{{name}}: el agente no ha completado la tarea",
    agentTimeFailed: "{{name}}: no se pudo registrar el tiempo del agente",
  },
  taskRuns: {
    claimLost: "Se perdió la asignación de la tarea antes de terminar.",
    manualRunStopped: "Ejecución manual interrumpida.",
    runStopped: "Ejecución interrumpida",
    failurePhase: "Ejecución de la tarea",
    failureComment: "{{phase}} fallida: {{message}}",
    remoteTaskFailed: "No se pudo iniciar la tarea remota",
    runFailed: "Ejecución fallida",
    updateFailed: "No se pudo actualizar la solicitud",
  },
  desktop: {
    queueNoLocalFolder: "Este ordenador no tiene la carpeta de los proyectos en cola.",
    queueAlreadyBusy: "El agente ya está trabajando en este ordenador.",
    queueWithoutFolder: "Sin carpeta: {{names}}",
    queueAlreadyRunningList: "Ya en ejecución: {{names}}",
  },
  agentModels: {
    dialogTitleWhere: "¿Dónde ejecuto {{name}}?",
    dialogTitle: "¿Cómo ejecuto {{name}}?",
    theTask: "la tarea",
    promptPinnedOffline:
      "El ordenador que empezó esta tarea está apagado. Elige otro ordenador conectado para continuar.",
    promptNoRuntime:
      "Desde aquí no se ejecuta nada: elige uno de los ordenadores conectados. El tuyo lo ves si Plinthwick Office está abierto; los de tus compañeros si los han compartido.",
    promptPinnedOfflineEmpty:
      "El ordenador que empezó esta tarea está apagado y ahora mismo no hay ningún otro ordenador conectado.",
    promptNoRuntimeNoProvider:
      "Desde aquí no se ejecuta nada y ningún ordenador conectado tiene {{provider}} configurado.",
    promptNoRuntimeEmpty:
      "Desde aquí no se ejecuta nada y ahora mismo no hay ningún ordenador conectado. Abre Plinthwick Office en tu PC, o pide a un compañero que comparta el suyo.",
    promptProviderMissing: "{{name}} usa {{model}}, pero ese proveedor no está configurado en este ordenador.",
    promptUnconfigured: "{{name}} aún no tiene un modelo predeterminado.",
    runSummary:
      "Elige el modelo para esta ejecución de {{name}}. Puedes guardar la elección como configuración personal.",
    dialogBody:
      "Elige el modelo con el que {{name}} trabaja en este ordenador. El predeterminado de la cuenta no cambia para los demás.",
    connectedComputers: "Ordenadores conectados",
    runOnTeammate: "Ejecutar en el ordenador de un compañero",
    runOnTeammateHint:
      "La tarea se ejecuta con las credenciales y el repositorio del compañero, que ve la actividad en su app.",
    noRunnersWithProvider:
      "Nadie tiene {{provider}} configurado en un ordenador encendido: configúralo en Plinthwick Office › Proveedores o pide a un compañero que lo haga.",
    localExecution: "En este ordenador",
    yourModel: "Tu modelo",
    yourModelHint: "Solo los proveedores autenticados en este ordenador.",
    noProvidersHere:
      "Ningún proveedor autenticado en este ordenador. Configura uno en Plinthwick Office › Proveedores.",
    runtimeUnavailable:
      "El servicio de agentes no está disponible en este ordenador. Abre Plinthwick Office en el escritorio y configura un proveedor en Plinthwick Office › Proveedores.",
    remember: "Guardar como mi configuración para {{name}}",
    runHereAction: "Ejecutar aquí",
    providerAndModel: "Proveedor y modelo",
    provider: "Proveedor",
    model: "Modelo",
    chooseProvider: "Elegir proveedor",
    chooseModel: "Elegir modelo",
    differentFromDifficulty: "Estás usando un modelo distinto del de la dificultad.",
    difficultyDefault: "Si no eliges un modelo, se usa el de la dificultad (o el predeterminado).",
    useDifficultyModel: "Usar el modelo de la dificultad",
    loadFailed: "No se pudieron cargar los agentes y los ajustes personales",
    waitingForModel:
      "{{name}} está esperando: el modelo {{model}} no está disponible. Configura un proveedor y un modelo antes de volver a intentarlo.",
    saveFailed: "No se pudo guardar el modelo personal",
    noRunnersOnline:
      "Ningún ordenador conectado: abre Plinthwick Office en tu PC o pide a un compañero que comparta el suyo.",
  },
  tasks: {
    missingContext: "Falta el contexto de la tarea",
  },
};
