// The secret fields of a record the host stores (an API key, the tokens of a
// sign-in). With a Secret Service on this computer they go to the desktop's
// keyring and the record only names them under "inKeyring"; without one they
// stay in the record, in the host's 0600 file. Every value read or written
// here is handed to the redactor first.

const IN_KEYRING = 'inKeyring';

export class KeptSecrets {
  /**
   * @param {{ service: import('./secret_service.mjs').SecretService,
   *   redactor: import('./redact.mjs').Redactor }} options
   */
  constructor({ service, redactor }) {
    this.service = service;
    this.redactor = redactor;
  }

  /** The values the record holds itself, for the redactor; those in the keyring come when read. */
  keepInline(/** @type {string} */ name, /** @type {Record<string, any>} */ record, /** @type {string[]} */ fields) {
    for (const field of fields) this.redactor.keep(`${name}:${field}`, record?.[field]);
  }

  /**
   * The record as it is written to the file: its secret fields moved to the
   * keyring when there is one. A keyring that refuses fails the whole write.
   * @param {string} name @param {string} label @param {Record<string, any>} record @param {string[]} fields
   * @returns {Promise<Record<string, any>>}
   */
  async seal(name, label, record, fields) {
    this.keepInline(name, record, fields);
    // A record read back from the keyring still names the fields it held there.
    const sealed = Object.fromEntries(Object.entries(record).filter(([field]) => field !== IN_KEYRING));
    if (!(await this.service.present())) return sealed;
    const held = [];
    for (const field of fields) {
      if (typeof record[field] !== 'string') continue;
      await this.service.store(`${name}:${field}`, `${label} (${field})`, record[field]);
      delete sealed[field];
      held.push(field);
    }
    return { ...sealed, [IN_KEYRING]: held };
  }

  /**
   * The record with its secret fields back from the keyring; a field the
   * keyring no longer has (or a keyring that is gone) stays absent.
   * @param {string} name @param {Record<string, any>} record
   * @returns {Promise<Record<string, any>>}
   */
  async open(name, record) {
    const held = heldFields(record);
    if (!held.length || !(await this.service.present())) return record;
    const opened = { ...record };
    for (const field of held) {
      const value = await this.service.lookup(`${name}:${field}`);
      if (value === null) continue;
      this.redactor.keep(`${name}:${field}`, value);
      Object.assign(opened, { [field]: value });
    }
    return opened;
  }

  /** Removes from the keyring what the record keeps there. @param {string} name @param {Record<string, any>} record */
  async drop(name, record) {
    const held = heldFields(record);
    if (!held.length || !(await this.service.present())) return;
    for (const field of held) await this.service.clear(`${name}:${field}`);
  }
}

/** @param {Record<string, any>} record @returns {string[]} */
function heldFields(record) {
  const held = record?.[IN_KEYRING];
  return Array.isArray(held) ? held.filter((field) => typeof field === 'string') : [];
}
