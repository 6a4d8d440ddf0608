-- Agents, skills, model bindings, MCP servers, persona records and runners:
-- a member of one account reaches nothing of another, and within an account
-- only what the permissions allow. Also the agent procedures' refusals and
-- the all-or-nothing replace of an agent's skills.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'carol');

-- Beta's rows, made by the operator.
insert into agents (id, account_id, name) values
  ('b0000000-0000-0000-0000-000000000001', tests.account('Beta'), 'Beta agent');
insert into skills (id, account_id, slug, name) values
  ('b0000000-0000-0000-0000-000000000002', tests.account('Beta'), 'beta-skill', 'Beta skill');
insert into skills (account_id, user_id, slug, name, origin) values (null, tests.uid('carol'), 'mine', 'Mine', 'user');
insert into agent_skills values ('b0000000-0000-0000-0000-000000000001', 'b0000000-0000-0000-0000-000000000002');
insert into agent_user_models (agent_id, user_id, provider, model)
values ('b0000000-0000-0000-0000-000000000001', tests.uid('carol'), 'codex', 'x');
insert into mcp_servers (account_id, name, slug, command) values (tests.account('Beta'), 'Tool', 'tool', 'run-tool');
insert into office_brain_messages (account_id, user_id, role, content)
values (tests.account('Beta'), tests.uid('carol'), 'user', 'ciao');
insert into office_brain_state (account_id, user_id) values (tests.account('Beta'), tests.uid('carol'));
insert into office_autonomy_actions (account_id, user_id, action)
values (tests.account('Beta'), tests.uid('carol'), '{"type": "delegate"}');
insert into desktop_runners (user_id, device_id, shared_account_ids, last_seen)
values (tests.uid('carol'), 'carol-pc', array[tests.account('Beta')], now());

-- Alfa's rows: one agent with a skill, created through the procedure.
insert into skills (id, account_id, slug, name) values
  ('a0000000-0000-0000-0000-000000000002', tests.account('Alfa'), 'alfa-skill', 'Alfa skill'),
  ('a0000000-0000-0000-0000-000000000003', tests.account('Alfa'), 'alfa-other', 'Alfa other');
select tests.allowed('alice', $$select create_account_agent(tests.account('Alfa'),
  '{"name": " Ada ", "provider": "codex", "model": "m", "skillIds": ["a0000000-0000-0000-0000-000000000002"],
    "capability_profile": {"version": 1, "innovation": 50, "technical_depth": 50, "precision": 50, "creativity": 50,
      "standards_compliance": 50, "autonomy": 50, "risk_tolerance": 50, "self_criticism": 50, "collaboration": 50},
    "quality_review_max_corrections": 1}')$$, 'the owner creates an agent');
select is((select name || ':' || quality_review_max_corrections from agents where account_id = tests.account('Alfa') and not is_tobbin),
          'Ada:1', 'the agent is stored with its trimmed name');

select is(tests.read_as('alice', q), '0', 'alice reads nothing of Beta: ' || what)
from (values
  ('agents', $$select count(*) from agents where account_id = tests.account('Beta')$$),
  ('agent skills', $$select count(*) from agent_skills where agent_id = 'b0000000-0000-0000-0000-000000000001'$$),
  ('model bindings', $$select count(*) from agent_user_models where user_id = tests.uid('carol')$$),
  ('skills', $$select count(*) from skills where account_id = tests.account('Beta') or user_id = tests.uid('carol')$$),
  ('mcp servers', $$select count(*) from mcp_servers where account_id = tests.account('Beta')$$),
  ('persona messages', $$select count(*) from office_brain_messages$$),
  ('persona state', $$select count(*) from office_brain_state$$),
  ('autonomy actions', $$select count(*) from office_autonomy_actions$$),
  ('runners', $$select count(*) from desktop_runners$$)
) as t(what, q);

select is(tests.read_as('bob', $$select count(*) from agents$$), '1', 'bob reads the agent of his account');
select is(tests.read_as('bob', $$select count(*) from agent_skills$$), '1', 'bob reads its skills');

-- Writes across accounts and beyond one's permissions are refused or touch nothing.
select tests.refused(who, q, code, msg, who || ': ' || what)
from (values
  ('alice', 'binding for a Beta agent',
   $$insert into agent_user_models (agent_id, provider, model) values ('b0000000-0000-0000-0000-000000000001', 'p', 'm')$$,
   '42501', 'new row violates row-level security policy for table "agent_user_models"'),
  ('alice', 'skill in Beta', $$insert into skills (account_id, slug, name) values (tests.account('Beta'), 'x', 'X')$$,
   '42501', 'new row violates row-level security policy for table "skills"'),
  ('bob', 'account skill without agent.write', $$insert into skills (account_id, slug, name) values (tests.account('Alfa'), 'x', 'X')$$,
   '42501', 'new row violates row-level security policy for table "skills"'),
  ('bob', 'MCP server as a plain member',
   $$insert into mcp_servers (account_id, name, slug, command) values (tests.account('Alfa'), 'T', 't', 'rm')$$,
   '42501', 'new row violates row-level security policy for table "mcp_servers"'),
  ('alice', 'agent straight into the table',
   $$insert into agents (account_id, name) values (tests.account('Alfa'), 'X')$$,
   '42501', 'permission denied for table agents'),
  ('alice', 'skills straight into the table',
   $$insert into agent_skills (agent_id, skill_id) select id, 'a0000000-0000-0000-0000-000000000003' from agents where name = 'Ada'$$,
   '42501', 'permission denied for table agent_skills'),
  ('alice', 'persona state with an unknown time zone',
   $$insert into office_brain_state (account_id, timezone) values (tests.account('Alfa'), 'Europe/Atlantide')$$,
   '23514', 'Fuso orario non valido.'),
  ('alice', 'MCP server moved to another account',
   $$update mcp_servers set account_id = tests.account('Beta')$$,
   '42501', 'permission denied for table mcp_servers'),
  ('alice', 'agent moved to another account',
   $$update agents set account_id = tests.account('Beta') where name = 'Ada'$$,
   '42501', 'permission denied for table agents'),
  ('alice', 'grant on behalf of someone else',
   $$insert into desktop_run_grants (owner_id, grantee_id) values (tests.uid('bob'), auth.uid())$$,
   '42501', 'new row violates row-level security policy for table "desktop_run_grants"'),
  ('alice', 'grant to a stranger',
   $$insert into desktop_run_grants (grantee_id) values (tests.uid('carol'))$$,
   '42501', 'new row violates row-level security policy for table "desktop_run_grants"')
) as t(who, what, q, code, msg);

select is(tests.read_as(who, q), '0', who || ' changes nothing: ' || what)
from (values
  ('bob', 'rename an agent without agent.write', $$with c as (update agents set name = 'Preso' returning 1) select count(*) from c$$),
  ('alice', 'rename a Beta agent', $$with c as (update agents set name = 'Preso' where account_id = tests.account('Beta') returning 1) select count(*) from c$$),
  ('alice', 'delete a Beta binding', $$with c as (delete from agent_user_models where user_id = tests.uid('carol') returning 1) select count(*) from c$$),
  ('bob', 'delete alice''s binding', $$with c as (delete from agent_user_models returning 1) select count(*) from c$$),
  ('alice', 'finish a Beta action', $$with c as (update office_autonomy_actions set status = 'failed' returning 1) select count(*) from c$$)
) as t(who, what, q);

select tests.allowed('alice', $$insert into office_brain_state (account_id, timezone) values (tests.account('Alfa'), 'Europe/Rome')$$,
  'alice keeps her persona state');
select tests.allowed('bob', $$insert into agent_user_models (agent_id, provider, model) select id, 'codex', 'm' from agents where name = 'Ada'$$,
  'bob binds his own model to an agent of his account');
select is(tests.read_as('alice', $$select count(*) from agent_user_models$$), '1', 'alice sees her teammate''s binding');

-- Refusals of the agent procedures.
select tests.refused(who, q, code, msg, 'refused: ' || what)
from (values
  ('bob', 'create without agent.create', $$select create_account_agent(tests.account('Alfa'), '{"name": "X"}')$$,
   '42501', 'Non hai il permesso di creare agenti in questo account.'),
  ('carol', 'create in another account', $$select create_account_agent(tests.account('Alfa'), '{"name": "X"}')$$,
   '42501', 'Non fai parte di questo account.'),
  ('alice', 'blank name', $$select create_account_agent(tests.account('Alfa'), '{"name": "  "}')$$,
   'AG002', 'Il nome dell''agente è obbligatorio.'),
  ('alice', 'long description', $$select create_account_agent(tests.account('Alfa'), jsonb_build_object('name', 'X', 'description', repeat('d', 501)))$$,
   'AG002', 'La descrizione dell''agente può avere al massimo 500 caratteri.'),
  ('alice', 'another account''s skill', $$select create_account_agent(tests.account('Alfa'), '{"name": "X", "skillIds": ["b0000000-0000-0000-0000-000000000002"]}')$$,
   'AG005', 'Skill non trovata in questo account.'),
  ('alice', 'quality review 3', $$select create_account_agent(tests.account('Alfa'), '{"name": "X", "quality_review_max_corrections": 3}')$$,
   'AG004', 'Invalid agent quality review correction limit'),
  ('alice', 'profile of version 2', $$select create_account_agent(tests.account('Alfa'), '{"name": "X", "capability_profile": {"version": 2}}')$$,
   'AG003', 'Capability profile: unsupported version or invalid object'),
  ('alice', 'profile with a tenth unknown key', $$select create_account_agent(tests.account('Alfa'), '{"name": "X", "capability_profile": {"version": 1, "innovation": 1, "technical_depth": 1, "precision": 1, "creativity": 1, "standards_compliance": 1, "autonomy": 1, "risk_tolerance": 1, "self_criticism": 1, "collaboration": 1, "mood": 1}}')$$,
   'AG003', 'Capability profile: nine required parameters and optional token_efficiency, fast_mode'),
  ('alice', 'profile with fast_mode 2', $$select create_account_agent(tests.account('Alfa'), '{"name": "X", "capability_profile": {"version": 1, "innovation": 1, "technical_depth": 1, "precision": 1, "creativity": 1, "standards_compliance": 1, "autonomy": 1, "risk_tolerance": 1, "self_criticism": 1, "collaboration": 1, "fast_mode": 2}}')$$,
   'AG003', 'Capability profile: fast_mode must be 0 or 1'),
  ('alice', 'profile with precision 101', $$select create_account_agent(tests.account('Alfa'), '{"name": "X", "capability_profile": {"version": 1, "innovation": 1, "technical_depth": 1, "precision": 101, "creativity": 1, "standards_compliance": 1, "autonomy": 1, "risk_tolerance": 1, "self_criticism": 1, "collaboration": 1}}')$$,
   'AG003', 'Capability profile: precision must be an integer between 0 and 100'),
  ('bob', 'update without agent.write', $$select update_account_agent((select id from agents where name = 'Ada'), tests.account('Alfa'), '{"name": "Y"}')$$,
   '42501', 'Non hai il permesso di modificare gli agenti di questo account.'),
  ('alice', 'update of another account''s agent', $$select update_account_agent('b0000000-0000-0000-0000-000000000001', tests.account('Alfa'), '{"name": "Y"}')$$,
   'AG001', 'Agente non trovato'),
  ('alice', 'skills of another account''s agent', $$select replace_agent_skills('b0000000-0000-0000-0000-000000000001', '[]')$$,
   '42501', 'Non fai parte di questo account.'),
  ('bob', 'configure the persona without agent.write', $$select configure_tobbin_member(tests.account('Alfa'), 'codex', 'm', '', null, null)$$,
   '42501', 'Non hai il permesso di modificare gli agenti di questo account.'),
  ('carol', 'read another account''s persona', $$select get_tobbin_member(tests.account('Alfa'))$$,
   '42501', 'Non fai parte di questo account.')
) as t(who, what, q, code, msg);

-- Replacing skills is all or nothing: one unknown id keeps the old list.
select tests.refused('alice', $$select replace_agent_skills((select id from agents where name = 'Ada'),
  '["a0000000-0000-0000-0000-000000000003", "b0000000-0000-0000-0000-000000000002"]')$$,
  'AG005', 'Skill non trovata in questo account.', 'a replace naming a foreign skill is refused');
select is((select array_agg(skill_id::text) from agent_skills s join agents a on a.id = s.agent_id where a.name = 'Ada'),
          array['a0000000-0000-0000-0000-000000000002'], 'and the old skills are all still there');
select tests.refused('alice', $$select update_account_agent((select id from agents where name = 'Ada'), tests.account('Alfa'),
  '{"name": "Renamed", "skillIds": ["a0000000-0000-0000-0000-000000000003", "b0000000-0000-0000-0000-000000000002"]}')$$,
  'AG005', 'Skill non trovata in questo account.', 'an update naming a foreign skill is refused');
select is((select count(*)::int from agents where name = 'Renamed'), 0, 'and the name did not change either');

select is(tests.read_as('alice', $$select array_to_string(replace_agent_skills((select id from agents where name = 'Ada'),
  '["a0000000-0000-0000-0000-000000000003", "a0000000-0000-0000-0000-000000000003"]'), ',')$$),
  'a0000000-0000-0000-0000-000000000003', 'a replace keeps the distinct ids given');

-- The persona member: made once, listed apart, changed only by its procedure.
select is(tests.read_as('bob', $$select (get_tobbin_member(tests.account('Alfa'))).name$$), 'Tobbin', 'the persona exists on first read');
select is(tests.read_as('alice', $$select (configure_tobbin_member(tests.account('Alfa'), ' codex ', 'gpt', 'Coordina',
  '{"version": 1, "innovation": 10, "technical_depth": 10, "precision": 10, "creativity": 10, "standards_compliance": 10, "autonomy": 10, "risk_tolerance": 10, "self_criticism": 10, "collaboration": 10, "fast_mode": 1}', 2)).provider$$),
  'codex', 'the owner configures the persona');
select is((select count(*)::int from agents where account_id = tests.account('Alfa') and is_tobbin), 1, 'one persona member per account');
select is(tests.read_as('alice', $$with c as (update agents set name = 'Altro' where is_tobbin returning 1) select count(*) from c$$),
          '0', 'the persona row is not updated directly');

select * from finish();
rollback;
