import path from 'node:path';

import { readPrivateJson, writePrivateJson } from '../private_file.mjs';
import { productDir } from '../settings.mjs';

// A local MCP server runs a command that came from the account's records in
// the backend, so this computer starts it only once its user has approved
// that exact command line here. Approvals are kept in
// <product>/pi/mcp-approvals.json, keyed by the command and its arguments
// exactly as they will run; any change to the line asks again.

/** The key of a command line: its words as a JSON list, so no two lines share one. */
export function commandKey(command, args) {
  return JSON.stringify([command, ...args]);
}

function shellWord(word) {
  return /[\s"]/.test(word) || word === '' ? `"${word.replace(/"/g, '\\"')}"` : word;
}

/** The command line as the user reads it. */
export function commandLine(command, args) {
  return [command, ...args].map(shellWord).join(' ');
}

export class McpApprovals {
  constructor({ env = process.env }) {
    this.file = path.join(productDir(env), 'pi', 'mcp-approvals.json');
  }

  #commands() {
    const stored = readPrivateJson(this.file).commands;
    return stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {};
  }

  isApproved(command, args) {
    return Object.hasOwn(this.#commands(), commandKey(command, args));
  }

  approve(command, args) {
    const commands = this.#commands();
    commands[commandKey(command, args)] = { line: commandLine(command, args), approvedAt: new Date().toISOString() };
    writePrivateJson(this.file, { commands });
  }
}
