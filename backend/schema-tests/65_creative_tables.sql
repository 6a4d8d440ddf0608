-- A creative table is seen and changed only by the members who reach its
-- project; revisions refuse stale edits, one computer gets each agent turn,
-- and a summary of the current table becomes a task of the project.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob', 'carol');
select tests.new_account('Beta', 'dan');
select tests.act_as('alice');
select create_project('Atlante', 'idee', tests.account('Alfa'));
select tests.act_as_operator();
insert into project_members (project_id, user_id) select id, tests.uid('bob') from projects where account_id = tests.account('Alfa');
insert into agents (account_id, name, created_by) values (tests.account('Alfa'), 'Musa', tests.uid('alice'));

create function pg_temp.project() returns uuid language sql as $$ select id from projects where name = 'Atlante' and account_id = tests.account('Alfa') $$;
create function pg_temp.agent() returns uuid language sql as $$ select id from agents where name = 'Musa' and account_id = tests.account('Alfa') $$;
create function pg_temp.session() returns uuid language sql as $$ select id from brainstorming_sessions where account_id = tests.account('Alfa') $$;
create function pg_temp.run(p_who text, p_sql text) returns text language plpgsql as $$
declare answer text;
begin
  perform tests.act_as(p_who);
  execute p_sql into answer;
  perform tests.act_as_operator();
  return answer;
end $$;

-- Starting a table.
select tests.refused(who, format(q, pg_temp.project()), code, msg, label) from (values
  ('alice', $$select office_start_brainstorming(repeat('t', 151), '{}', %L)$$, 'CT001',
   'Scrivi un tema per il Tavolo creativo (massimo 150 caratteri).', 'a theme over 150 characters is refused'),
  ('alice', $$select office_start_brainstorming('Tema', '{}', null)$$, 'CT001',
   'Scegli il progetto per avviare il Tavolo creativo.', 'a table needs a project'),
  ('carol', $$select office_start_brainstorming('Tema', '{}', %L)$$, 'CT003',
   'Non hai accesso al progetto scelto per il Tavolo creativo.', 'a member outside the project cannot start one'),
  ('alice', format($$select office_start_brainstorming('Tema', array[%L, %L]::uuid[], %%L)$$, pg_temp.agent(),
   pg_temp.agent()), 'CT001', 'Seleziona fino a 12 agenti di tua proprietà', 'an agent seated twice is refused')
) as t(who, q, code, msg, label);
select is(pg_temp.run('alice', format($$select office_start_brainstorming('  Nuove idee  ', array[%L]::uuid[], %L) ->> 'title'$$,
  pg_temp.agent(), pg_temp.project())), 'Nuove idee', 'alice starts a table with her agent, the theme trimmed');

-- Who sees it.
select is(pg_temp.run(who, 'select count(*)::text from ' || tbl), want, who || ' reads ' || want || ' rows of ' || tbl)
from (values ('bob', 'brainstorming_sessions', '1'), ('carol', 'brainstorming_sessions', '0'),
             ('dan', 'brainstorming_sessions', '0'), ('dan', 'brainstorming_seats', '0')) as t(who, tbl, want);
select tests.refused(who, format($$select office_get_brainstorming_session(%L)$$, pg_temp.session()), 'CT002',
  'Sessione non disponibile.', who || ' cannot open the session') from unnest(array['carol', 'dan']) who;
select is(pg_temp.run('bob', 'select jsonb_array_length(office_list_idea_tables())::text'), '1', 'bob finds it among the ideas');
select is(pg_temp.run('carol', 'select jsonb_array_length(office_list_idea_tables())::text'), '0', 'carol does not');

-- Joining before writing.
select tests.refused('bob', format($$select office_save_brainstorming_sticky(%L, gen_random_uuid(), '', 'sand', null)$$,
  pg_temp.session()), 'CT003', 'Entra al tavolo per aggiungere materiali.', 'bob must join before adding');
select tests.allowed('bob', format($$select office_touch_brainstorming_view(%L, '00000000-0000-0000-0000-0000000000b0')$$,
  pg_temp.session()), 'bob joins the table');
select tests.allowed('bob', format($$select office_save_brainstorming_sticky(%L, '00000000-0000-0000-0000-00000000005e',
  'ciao', 'sand', null)$$, pg_temp.session()), 'then adds a sticky note');
select tests.allowed('bob', format($$select office_save_brainstorming_sticky(%L, '00000000-0000-0000-0000-00000000005e',
  'ciao', 'sand', null)$$, pg_temp.session()), 'a retried add does not fail');
select is((select count(*)::int from brainstorming_materials), 1, 'and does not make a second note');

-- Revisions.
select tests.allowed('alice', format($$select office_save_brainstorming_sticky(%L, '00000000-0000-0000-0000-00000000005e',
  'ciao a tutti', 'sage', 1)$$, pg_temp.session()), 'an edit at the read revision is saved');
select tests.refused('bob', format($$select office_save_brainstorming_sticky(%L, '00000000-0000-0000-0000-00000000005e',
  'vecchio', 'sand', 1)$$, pg_temp.session()), 'CT004', 'Il post-it è cambiato. Ricaricalo prima di modificarlo.',
  'an edit of an older revision is refused');
select is(pg_temp.run('bob', $$select office_save_brainstorming_material(s.id, jsonb_build_object(
  'id', '00000000-0000-0000-0000-0000000001de', 'kind', 'idea', 'title', 'Mappa', 'body', 'delle idee')) ->> 'title'
  from brainstorming_sessions s$$), 'Mappa', 'bob puts an idea on the table');
select is(pg_temp.run('alice', $$select office_move_brainstorming_material('00000000-0000-0000-0000-0000000001de', 50, 60, 1)::text$$),
  '2', 'a move at the read position revision is saved');
select tests.refused('bob', $$select office_move_brainstorming_material('00000000-0000-0000-0000-0000000001de', 1, 1, 1)$$,
  'CT004', 'Un altro partecipante ha spostato questo materiale.', 'a move from an older position is refused');
select tests.refused('bob', $$select office_save_brainstorming_annotations('00000000-0000-0000-0000-0000000001de', '[]', 1)$$,
  'CT003', 'Questa immagine non può essere modificata.', 'a text material takes no drawing');

-- Votes.
select tests.allowed('bob', format($$select office_vote_brainstorming_material(%L, %L, %s)$$, pg_temp.session(),
  '00000000-0000-0000-0000-0000000001de', v), 'bob votes ' || v) from unnest(array[1, -1]) v;
select is((select array_agg(value) from brainstorming_votes), array[-1::smallint], 'a second vote replaces the first');
select tests.allowed('bob', format($$select office_vote_brainstorming_material(%L, %L, 0)$$, pg_temp.session(),
  '00000000-0000-0000-0000-0000000001de'), 'bob withdraws his vote');
select is((select count(*)::int from brainstorming_votes), 0, 'withdrawn, no vote is left');
select tests.refused('bob', format(q, pg_temp.session()), code, msg, label) from (values
  ($$select office_vote_brainstorming_material(%L, '00000000-0000-0000-0000-0000000001de', 2)$$, 'CT001', 'Voto non valido.',
   'a vote of 2 is refused'),
  ($$select office_vote_brainstorming_material(%L, '00000000-0000-0000-0000-00000000005e', 1)$$, 'CT002',
   'Questo materiale non è sul tavolo.', 'a sticky note takes no votes')) as t(q, code, msg, label);
select tests.allowed('alice', format($$select office_vote_brainstorming_material(%L, %L, 1)$$, pg_temp.session(),
  '00000000-0000-0000-0000-0000000001de'), 'alice likes the idea');

-- Messages and agent turns.
select tests.allowed('bob', format($$select office_send_brainstorming_message(%L, '00000000-0000-0000-0000-00000000a001',
  'Che ne pensate?')$$, pg_temp.session()), 'bob asks the table');
select tests.allowed('bob', format($$select office_send_brainstorming_message(%L, '00000000-0000-0000-0000-00000000a001',
  'Che ne pensate?')$$, pg_temp.session()), 'a repeated send of the same message is accepted');
select is((select count(*)::int from brainstorming_messages), 1, 'and stored once');
select tests.refused('bob', format($$select office_send_brainstorming_message(%L, '00000000-0000-0000-0000-00000000a001',
  'Altro')$$, pg_temp.session()), 'CT005', 'Questo identificativo di richiesta è già stato usato.',
  'the id of another message is refused');
select tests.refused('bob', format($$select office_claim_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001', %L,
  gen_random_uuid())$$, pg_temp.session(), pg_temp.agent()), 'CT003',
  'Solo chi ospita l’agente può condividere i progressi del suo turno.', 'only the computer sharing the agent claims');
select is(pg_temp.run('alice', format($$select office_claim_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0001')::text$$, pg_temp.session(), pg_temp.agent())), 'true', 'the first claim gets the turn');
select is(pg_temp.run('alice', format($$select office_claim_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0002')::text$$, pg_temp.session(), pg_temp.agent())), 'false',
  'a second claim of the same turn does not');
select is(pg_temp.run('alice', format($$select office_update_brainstorming_agent_progress(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0002', 'thinking', '')::text$$, pg_temp.session(), pg_temp.agent())), 'false',
  'the losing execution reports nothing');
select is(pg_temp.run('alice', format($$select office_update_brainstorming_agent_progress(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0001', 'answering', 'Bozza')::text$$, pg_temp.session(), pg_temp.agent())), 'true',
  'the claimed execution reports its progress');
select tests.refused('alice', format($$select office_finish_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0001', 'Ecco', '[]', '[{"material_id": "00000000-0000-0000-0000-00000000005e", "value": 1}]')$$,
  pg_temp.session(), pg_temp.agent()), 'CT001', 'Voto dell’agente non valido.', 'an agent cannot vote a sticky note');
select is(pg_temp.run('alice', format($$select office_finish_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0001', 'Ecco la mia idea',
  '[{"id": "00000000-0000-0000-0000-0000000002de", "kind": "proposal", "title": "Percorso", "body": "guidato"}]',
  '[{"material_id": "00000000-0000-0000-0000-0000000001de", "value": 1}]')::text$$, pg_temp.session(), pg_temp.agent())),
  'true', 'the turn publishes a proposal and a vote');
select is((select (count(*) filter (where agent_id is not null), count(*))::text from brainstorming_materials), '(1,3)',
  'the agent''s proposal is on the table');
select is((select body from brainstorming_messages where agent_id is not null), 'Ecco la mia idea', 'with its message');
select is(pg_temp.run('alice', format($$select office_finish_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a001',
  %L, '00000000-0000-0000-0000-0000000e0001', 'Di nuovo')::text$$, pg_temp.session(), pg_temp.agent())), 'false',
  'a finished turn is not published twice');

-- Summary and tasks.
select tests.refused('bob', format($$select office_request_brainstorming_task_summary(%L, gen_random_uuid(), null)$$,
  pg_temp.session()), 'CT003', 'Solo chi ha avviato la sessione può creare i task.', 'only the host asks for the summary');
select tests.allowed('alice', format($$select office_request_brainstorming_task_summary(%L, '00000000-0000-0000-0000-00000000a002', null)$$,
  pg_temp.session()), 'alice asks her agent for the summary');
select is(pg_temp.run('alice', format($$select office_claim_brainstorming_agent_turn(%L, '00000000-0000-0000-0000-00000000a002',
  %L, '00000000-0000-0000-0000-0000000e0003')::text$$, pg_temp.session(), pg_temp.agent())), 'true', 'the summary turn is claimed');
select tests.refused('alice', format($$select office_finish_brainstorming_task_summary(%L, '00000000-0000-0000-0000-00000000a002',
  %L, '00000000-0000-0000-0000-0000000e0003', '{"body": "", "tasks": [{"material_ids": ["00000000-0000-0000-0000-000000000bad"]}]}')$$,
  pg_temp.session(), pg_temp.agent()), 'CT001', 'Il riepilogo usa materiali che non sono sul tavolo.',
  'a summary naming a material off the table is refused');
select is(pg_temp.run('alice', format($$select office_finish_brainstorming_task_summary(%L, '00000000-0000-0000-0000-00000000a002',
  %L, '00000000-0000-0000-0000-0000000e0003', '{"body": "Sintesi", "tasks": [{"title": "Mappa",
  "material_ids": ["00000000-0000-0000-0000-0000000001de"]}]}')::text$$, pg_temp.session(), pg_temp.agent())), 'true',
  'a summary of materials on the table is stored');

create temporary table drafts as select jsonb_build_array(jsonb_build_object('id', gen_random_uuid(), 'name', 'Mappa delle idee',
  'description', 'Dal tavolo', 'material_ids', jsonb_build_array('00000000-0000-0000-0000-0000000001de'))) as d;
select tests.refused('alice', format($$select office_create_brainstorming_tasks(%L, %L, %L, 'vecchia')$$, pg_temp.session(),
  pg_temp.project(), (select d from drafts)), 'CT004', 'Il tavolo è cambiato: aggiorna il riepilogo prima di creare i task.',
  'a summary of an older table creates no task');
select tests.refused('alice', format($$select office_create_brainstorming_tasks(%L, %L, %L, %L)$$, pg_temp.session(),
  pg_temp.project(), (select d from drafts) || '[1]'::jsonb, private.ct_fingerprint(pg_temp.session())),
  'CT001', 'Task del riepilogo non valido.', 'a draft that is no object is refused');
select is(pg_temp.run('alice', format($$select office_create_brainstorming_tasks(%L, %L, %L, %L) -> 0 ->> 'name'$$,
  pg_temp.session(), pg_temp.project(), (select d from drafts), private.ct_fingerprint(pg_temp.session()))),
  'Mappa delle idee', 'the summary becomes a task');
select is((select (status, (select count(*) from tasks where project_id = pg_temp.project()))::text
           from brainstorming_sessions), '(ended,1)', 'on the project''s board, and the session ends');
select is(pg_temp.run('bob', format($$select office_get_brainstorming_task_materials(array[%L]::uuid[]) -> 0 ->> 'title'$$,
  (select id from tasks where project_id = pg_temp.project()))), 'Mappa', 'the task''s materials are read back');
select is(pg_temp.run('carol', format($$select jsonb_array_length(office_get_brainstorming_task_materials(array[%L]::uuid[]))::text$$,
  (select id from tasks where project_id = pg_temp.project()))), '0', 'but not by a member outside the project');
select is(pg_temp.run('alice', format($$select jsonb_array_length(office_create_brainstorming_tasks(%L, %L, %L, %L))::text$$,
  pg_temp.session(), pg_temp.project(), (select d from drafts), private.ct_fingerprint(pg_temp.session()))), '0',
  'a draft already made into a task is not made twice');

-- Prototype versions and the host's rights.
select is(pg_temp.run('bob', $$select office_get_brainstorming_prototype_versions('00000000-0000-0000-0000-0000000002de')::text$$),
  '[]', 'a material without prototype has no versions');
select tests.refused('dan', $$select office_get_brainstorming_prototype_versions('00000000-0000-0000-0000-0000000002de')$$,
  'CT002', 'Questo materiale non è disponibile sul tavolo.', 'another account reads no versions');
select tests.refused('bob', format($$select office_delete_brainstorming(%L)$$, pg_temp.session()), 'CT003',
  'Solo chi ha avviato la sessione può eliminarla.', 'only the host deletes the session');
select tests.allowed('alice', format($$select office_delete_brainstorming(%L)$$, pg_temp.session()), 'the host deletes it');

select * from finish();
rollback;
