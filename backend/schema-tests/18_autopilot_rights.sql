-- Autopilot acts for the person who turned it on: only members who may write
-- the project's tasks turn it on or change its rules, each only in their own
-- row, and a saved rule set names known kinds and modes, a member of the
-- project as assignee and an agent of the account as tester.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carl'), tests.new_user('eve');
select tests.new_account('Alfa', 'alice', 'bob', 'carl');
select tests.new_account('Beta', 'eve');
-- carl reads the project but may not write its tasks
update account_members set permissions = '["chat.write"]'
  where account_id = tests.account('Alfa') and user_id = tests.uid('carl');
select tests.act_as('alice');
create temporary table ids as select create_project('Sito', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select add_project_member((select project from ids), tests.uid('carl'));
select tests.act_as_operator();
insert into agents (account_id, name, provider, model) values
  (tests.account('Alfa'), 'Tester QA', 'codex', 'gpt'),
  (tests.account('Alfa'), 'Scrittore', '', '');
insert into agents (account_id, name) values (tests.account('Beta'), 'Estraneo');

select tests.allowed('bob', $$insert into office_autonomy_rules (account_id, user_id, project_id, enabled)
  select tests.account('Alfa'), tests.uid('bob'), project, true from ids
  on conflict (account_id, user_id, project_id) do update set enabled = excluded.enabled$$,
  'a member who writes tasks turns autopilot on with the switch');
select tests.allowed('bob', $$select office_save_autopilot(tests.account('Alfa'), (select project from ids), true,
  '{"create_task": "execute", "delegate": "prepare"}', tests.uid('alice'),
  (select id from agents where name = 'Tester QA'))$$, 'and saves rules, an assignee of the project and a tester');
select is(tests.read_as('bob', $$select rules ->> 'create_task' || ' ' || enabled from office_autonomy_rules$$),
  'execute true', 'the saved rules are read back by their owner');
select is(tests.read_as('bob', $$select assignee_id::text from office_brain_task_defaults
  where account_id = tests.account('Alfa')$$), tests.uid('alice')::text,
  'the chosen assignee becomes the default assignee of the saver''s persona');
select tests.allowed('bob', $$select office_save_autopilot(tests.account('Alfa'), (select project from ids), true,
  '{"create_task": "execute"}', null, null)$$, 'a save without an assignee');
select is(tests.read_as('bob', $$select coalesce(assignee_id::text, 'none') from office_brain_task_defaults
  where account_id = tests.account('Alfa')$$), 'none', 'clears the persona''s default assignee');

select tests.refused(who, q, code, msg, 'refused: ' || what)
from (values
  ('carl', 'the switch of a member who may not write tasks', '42501',
   'new row violates row-level security policy for table "office_autonomy_rules"',
   $$insert into office_autonomy_rules (account_id, user_id, project_id, enabled)
     select tests.account('Alfa'), tests.uid('carl'), project, true from ids$$),
  ('carl', 'a save by a member who may not write tasks', '42501', 'Non hai il permesso di modificare questo progetto.',
   $$select office_save_autopilot(tests.account('Alfa'), (select project from ids), true, '{}', null, null)$$),
  ('alice', 'a row in another person''s name', '42501',
   'new row violates row-level security policy for table "office_autonomy_rules"',
   $$insert into office_autonomy_rules (account_id, user_id, project_id, enabled)
     select tests.account('Alfa'), tests.uid('bob'), project, false from ids$$),
  ('bob', 'an unknown action kind', 'PJ008', 'Dati non validi: p_rules.',
   $$select office_save_autopilot(tests.account('Alfa'), (select project from ids), true, '{"deploy": "execute"}', null, null)$$),
  ('bob', 'an unknown mode', 'PJ008', 'Dati non validi: p_rules.',
   $$select office_save_autopilot(tests.account('Alfa'), (select project from ids), true, '{"delegate": "always"}', null, null)$$),
  ('bob', 'an assignee outside the project', 'PJ008', 'Dati non validi: p_assignee_id.',
   $$select office_save_autopilot(tests.account('Alfa'), (select project from ids), true, '{}', tests.uid('eve'), null)$$),
  ('bob', 'a tester of another account', 'PJ008', 'Dati non validi: p_tester_agent_id.',
   -- named by its id: the caller cannot read the other account's agents
   $$select office_save_autopilot(tests.account('Alfa'), (select project from ids), true, '{}', null, $$
     || quote_literal((select id from agents where name = 'Estraneo')) || ')')
) as t(who, what, code, msg, q);

select is(tests.read_as('alice', $$select count(*)::text from office_autonomy_rules$$), '0',
  'nobody reads another person''s autopilot row');
select is(tests.read_as('carl', $$select office_autopilot_options(tests.account('Alfa'), (select project from ids)) -> 'testers'$$),
  '[{"id": "' || (select id from agents where name = 'Scrittore') || '", "name": "Scrittore", "suggested": false, "configured": false}, '
  || '{"id": "' || (select id from agents where name = 'Tester QA') || '", "name": "Tester QA", "suggested": true, "configured": true}]',
  'the options mark the testers that read as such and those with a model');

select tests.act_as('alice');
select create_task_atomic(tests.account('Alfa'), (select project from ids), null,
  jsonb_build_object('name', n, 'status', s), '[]', '{}', '{}')
from (values ('Uno', 'da_fare'), ('Due', 'da_fare'), ('Tre', 'in_corso'), ('Quattro', 'revisione')) as t(n, s);
select tests.act_as_operator();
select is(tests.read_as('bob', $$select office_autopilot_status(tests.account('Alfa'), (select project from ids))::text$$),
  '{"queued": 2, "review": 1, "running": 1, "decisions": 0}', 'the status counts the tasks autopilot has in hand');

select * from finish();
rollback;
