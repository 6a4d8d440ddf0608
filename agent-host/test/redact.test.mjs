import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { Redactor } from '../lib/redact.mjs';

describe('redactor', () => {
  it('replaces a secret only where it stands as a whole value', () => {
    const redactor = new Redactor();
    redactor.add(' 4711 ');
    redactor.add('abcd1234');
    redactor.add('abcd1234efgh');
    const cases = [
      ['code 4711.', 'code [redacted].'],
      ['47112 and x4711 and 4711-b stay', '47112 and x4711 and 4711-b stay'],
      ['"abcd1234efgh" then abcd1234', '"[redacted]" then [redacted]'],
      ['abcd1234efghij', 'abcd1234efghij'],
    ];
    for (const [text, expected] of cases) assert.equal(redactor.text(text), expected, text);
  });

  it('keeps the newest secrets and every stored credential', () => {
    const redactor = new Redactor();
    redactor.keep('claudeCode', 'stored-credential-0001');
    for (let i = 0; i < 1000; i += 1) redactor.add(`secret-${i}`);
    assert.equal(redactor.text('secret-0 secret-999'), 'secret-0 [redacted]');
    assert.equal(redactor.text('stored-credential-0001'), '[redacted]');
    redactor.keep('claudeCode', 'stored-credential-0002');
    assert.equal(redactor.text('stored-credential-0001 stored-credential-0002'), 'stored-credential-0001 [redacted]');
  });

  it('takes token-shaped words out of tool output but leaves the address whole', () => {
    const redactor = new Redactor();
    const token = 'sk-ant-oat01-Zx9_abcDEF0123456789-ghiJKL';
    const url = 'https://auth.example.test/device?code=AbCdEf0123456789XyZ012345';
    assert.equal(redactor.scrubTokens(`Token: ${token}.`), 'Token: [redacted].');
    assert.equal(redactor.scrubTokens(`Open ${url} now`), `Open ${url} now`);
    assert.equal(
      redactor.scrubTokens('Store this token securely in a password manager.'),
      'Store this token securely in a password manager.',
    );
    assert.equal(redactor.text(`again ${token}`), 'again [redacted]');
  });
});
