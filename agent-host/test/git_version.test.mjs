import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { mergeGitRefusal, requireMergeCapableGit } from '../lib/git/version.mjs';

describe('the git a merge needs', () => {
  it('tells a git that merges from an older one', () => {
    for (const [text, refused] of [
      ['git version 2.38.0', false],
      ['git version 2.39.5', false],
      ['git version 2.45.1.windows.1', false],
      ['git version 3.0.0', false],
      ['git version 2.37.7', true],
      ['git version 1.9.5', true],
      ['', true],
    ]) {
      const refusal = mergeGitRefusal(String(text));
      assert.equal(refusal !== null, refused, `${text || 'no answer'}`);
      if (refused)
        assert.match(String(refusal), /^Le unioni richiedono git 2\.38 o successivo; su questo computer c'è git /);
    }
    assert.match(String(mergeGitRefusal('git version 2.30.2')), /c'è git 2\.30\.2\. Aggiorna git e riprova\.$/);
  });

  it('lets this computer’s git merge', async () => {
    await requireMergeCapableGit(process.cwd());
  });
});
