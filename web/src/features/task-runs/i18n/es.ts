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
    remoteRunUnavailable: "{{name}}: la ejecución en otro ordenador aún no está disponible en esta versión.",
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
    loadFailed: "No se pudieron cargar los agentes y los ajustes personales",
    waitingForModel:
      "{{name}} está esperando: el modelo {{model}} no está disponible. Configura un proveedor y un modelo antes de volver a intentarlo.",
    saveFailed: "No se pudo guardar el modelo personal",
    noRunnersOnline:
      "Ningún ordenador conectado: abre Plinthwick Office en tu PC o pide a un compañero que comparta el suyo.",
  },
};
