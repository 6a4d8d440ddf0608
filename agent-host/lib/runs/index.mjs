import { ProjectRuns } from './runs.mjs';

/**
 * The host's project run methods by name, over one set of runs.
 * @param {{ emit: (payload: any) => void }} context
 */
export function createRunMethods({ emit }) {
  const runs = new ProjectRuns({ emit });
  return {
    runs,
    methods: {
      detectProjectRun: (/** @type {any} */ params) => runs.detect(params),
      startProjectRun: (/** @type {any} */ params) => runs.start(params),
      stopProjectRun: (/** @type {any} */ params) => runs.stop(params),
      getProjectRun: (/** @type {any} */ params) => runs.get(params),
    },
  };
}
