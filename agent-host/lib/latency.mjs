// Timing records of the office's agent jobs: the latest ones kept in memory
// and one summary line each on the log (never the sample itself, which may
// quote user content).

const KEPT = 200;

export class LatencyLog {
  #samples = [];

  constructor(log) {
    this.log = log;
  }

  record(sample) {
    this.#samples.push(sample ?? null);
    if (this.#samples.length > KEPT) this.#samples.shift();
    if (sample && typeof sample === 'object' && !Array.isArray(sample)) {
      const total = Number(sample.durations?.totalMs);
      const words = [sample.stage, sample.outcome].filter(
        (word) => typeof word === 'string' && /^[\w.-]{1,64}$/.test(word),
      );
      this.log(`[tobbin-latency] ${words.join(' ')}${Number.isFinite(total) ? ` ${Math.round(total)}ms` : ''}`);
    }
    return null;
  }

  recent() {
    return [...this.#samples];
  }
}
