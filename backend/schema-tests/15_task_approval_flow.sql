-- The approval flow as the backend enforces it: where a task of a member who
-- needs approval starts and what it may not enter, the versions decisions
-- and AI reviews are made on, the history, and the badge states.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('erin');
select tests.new_account('Alfa', 'alice', 'bob', 'erin');

-- alice (account owner) makes a project with bob and erin; erin approves.
select tests.act_as('alice');
create temporary table ids as select create_project('Sito', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select add_project_member((select project from ids), tests.uid('erin'));
select configure_task_approval_columns((select project from ids), true, 'awaiting_approval', array[tests.uid('erin')], null, '{}');
select tests.act_as_operator();
insert into agents (account_id, name) values (tests.account('Alfa'), 'Revisore');

create function pg_temp.project() returns uuid language sql stable as $$ select project from ids $$;
create function pg_temp.task(p_name text) returns uuid language sql stable as $$ select id from tasks where name = p_name $$;
create function pg_temp.state(p_name text) returns text language sql stable as $$
  select s.status || ' v' || s.version || ' a' || coalesce(s.approved_version::text, '-') || ' ' || t.status
  from task_approval_states s join tasks t on t.id = s.task_id where t.name = p_name $$;
create function pg_temp.act(p_who text, p_action text, p_version integer, p_note text) returns text language sql as $$
  select tests.allowed(p_who, format('select review_task_approval(pg_temp.task(%L), %L, %s, %L)', 'Nuovo', p_action, p_version, p_note),
                       p_who || ' ' || p_action || 's v' || p_version) $$;

-- Where tasks start -----------------------------------------------------------------------------
select tests.allowed('bob', $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null,
  '{"name": "Nuovo", "status": "da_fare", "description": "Una pagina"}')$$, 'bob creates a task for the queue');
select is(pg_temp.state('Nuovo'), 'draft v1 a- awaiting_approval', 'it waits in the approval column as a draft');
select is((select column_id from task_board_states where task_id = pg_temp.task('Nuovo')), 'awaiting_approval',
          '... on the board too');
select tests.allowed('alice', $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null,
  '{"name": "Del titolare", "status": "da_fare"}')$$, 'the account owner creates one');
select is((select status from tasks where name = 'Del titolare'), 'da_fare', '... which goes where it was asked');
select is((select count(*) from task_approval_states where task_id = pg_temp.task('Del titolare')), 0::bigint,
          '... without an approval state');

select tests.refused('bob', q, 'TA005', 'Il task deve essere approvato prima di entrare in questa colonna.',
                     'unapproved: ' || what)
from (values
  ('a board move', $$select move_task_board_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'), 'da_fare')$$),
  ('a status update', $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'), '{"status": "in_corso"}')$$),
  ('a direct board write', $$update task_board_states set column_id = 'revisione' where task_id = pg_temp.task('Nuovo')$$)
) as t(what, q);
select tests.allowed('bob', $$select move_task_board_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'), 'backlog')$$,
  'a column that requires no approval is open');
select tests.allowed('bob', $$select move_task_board_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'), 'awaiting_approval')$$,
  '... and so is the way back');

-- Decisions -------------------------------------------------------------------------------------
select pg_temp.act('bob', 'request', 1, '');
select is(pg_temp.state('Nuovo'), 'pending v1 a- awaiting_approval', 'a request keeps the version');
select tests.refused(who, q, code, msg, 'refused: ' || what)
from (values
  ('a second request', 'bob', $$select review_task_approval(pg_temp.task('Nuovo'), 'request', 1, '')$$,
   'TA002', 'Azione di approvazione non valida.'),
  ('a decision by someone not asked', 'alice', $$select review_task_approval(pg_temp.task('Nuovo'), 'approve', 1, '')$$,
   'TA003', 'Non sei tra gli approvatori di questo task.'),
  ('changes without a note', 'erin', $$select review_task_approval(pg_temp.task('Nuovo'), 'changes', 1, '  ')$$,
   'TA006', 'Indica le modifiche richieste.'),
  ('a confirm of nothing changed', 'erin', $$select review_task_approval(pg_temp.task('Nuovo'), 'confirm', 1, '')$$,
   'TA002', 'Azione di approvazione non valida.')
) as t(what, who, q, code, msg);

select pg_temp.act('erin', 'changes', 1, 'Manca il footer');
select is(pg_temp.state('Nuovo'), 'changes_requested v1 a- awaiting_approval', 'changes keep the task waiting');
select tests.allowed('bob', $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'),
  '{"description": "Una pagina con il footer"}')$$, 'bob edits the description');
select is(pg_temp.state('Nuovo'), 'changes_requested v2 a- awaiting_approval', 'a content change raises the version');
select tests.allowed('bob', $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'), '{"progress": 5}')$$,
  'bob changes the progress');
select is(pg_temp.state('Nuovo'), 'changes_requested v2 a- awaiting_approval', '... which is not content');
select pg_temp.act('bob', 'request', 2, 'Aggiunto');
select tests.refused('erin', $$select review_task_approval(pg_temp.task('Nuovo'), 'approve', 1, '')$$,
  'TA001', 'Lo stato dell''approvazione è cambiato. Ricarica e riprova.', 'an approval of the old version');
select pg_temp.act('erin', 'approve', 2, '');
select is(pg_temp.state('Nuovo'), 'approved v2 a2 da_fare', 'the approval sends the task to the queue column');
select is((select awaiting_approval from tasks where name = 'Nuovo'), false, '... no longer waiting');

select tests.allowed('bob', $$select move_task_board_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'), 'in_corso')$$,
  'the approved task may be worked on');
select tests.allowed('bob', $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'),
  '{"review_checklist": [{"id": "c1", "text": "Footer visibile", "checked": false}]}')$$, 'a criterion is added during the work');
select is(pg_temp.state('Nuovo'), 'verification_required v3 a2 in_corso', 'the change asks for a confirmation');
select tests.allowed('bob', $$select update_task_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'),
  '{"review_checklist": [{"id": "c1", "text": "Footer visibile", "checked": true}]}')$$, 'the criterion is ticked');
select is(pg_temp.state('Nuovo'), 'verification_required v3 a2 in_corso', '... ticking is not a content change');
select tests.allowed('bob', $$select move_task_board_atomic(tests.account('Alfa'), pg_temp.task('Nuovo'), 'revisione')$$,
  '... and the work goes on meanwhile');
select pg_temp.act('erin', 'confirm', 3, '');
select is(pg_temp.state('Nuovo'), 'approved v3 a3 revisione', 'the confirmation approves the new version in place');
select is(tests.read_as('bob', $$select string_agg((e->>'action') || (e->>'version'), ',')
                                 from jsonb_array_elements(get_task_approval(pg_temp.task('Nuovo'))->'events') e$$),
          'request1,changes1,content_changed2,request2,approve2,content_changed3,confirm3', 'the history, oldest first');

-- AI reviews ------------------------------------------------------------------------------------
create function pg_temp.report(p_evidence integer) returns jsonb language sql as $$
  select jsonb_build_object('summary', 'Il footer esiste in parte.', 'existing', '{"status": "partial", "detail": "x"}'::jsonb,
           'effort', '{"size": "small", "detail": "y"}'::jsonb, 'risks', '[]'::jsonb, 'recommendations', '[]'::jsonb,
           'evidence', coalesce((select jsonb_agg(jsonb_build_object('path', 'src/f' || n || '.ts', 'detail', 'letto'))
                                 from generate_series(1, p_evidence) n), '[]')) $$;
select tests.refused(who, q, code, msg, 'refused review: ' || what)
from (values
  ('by someone not asked', 'bob',
   $$select save_task_approval_ai_review(pg_temp.task('Nuovo'), 3, (select id from agents), 'scripted', 'm', pg_temp.report(1), null)$$,
   'TA003', 'Non sei tra gli approvatori di questo task.'),
  ('without evidence', 'erin',
   $$select save_task_approval_ai_review(pg_temp.task('Nuovo'), 3, (select id from agents), 'scripted', 'm', pg_temp.report(0), null)$$,
   'TA008', 'Il parere AI è incompleto o privo di evidenze dal codice.'),
  ('by an agent of no account of ours', 'erin',
   $$select save_task_approval_ai_review(pg_temp.task('Nuovo'), 3, gen_random_uuid(), 'scripted', 'm', pg_temp.report(1), null)$$,
   'TA007', 'Agente non disponibile nel progetto.'),
  ('of an old version', 'erin',
   $$select save_task_approval_ai_review(pg_temp.task('Nuovo'), 2, (select id from agents), 'scripted', 'm', pg_temp.report(1), null)$$,
   'TA001', 'Lo stato dell''approvazione è cambiato. Ricarica e riprova.')
) as t(what, who, q, code, msg);
select is(tests.read_as('erin', $$select (r->>'version') || ' ' || (r->>'agent_name') || ' ' || (r->'repository'->>'branch')
  from save_task_approval_ai_review(pg_temp.task('Nuovo'), 3, (select id from agents), 'scripted', 'm', pg_temp.report(2),
                                    '{"head": "abc", "branch": "main"}') r$$),
  '3 Revisore main', 'a saved review names the version it read');
select is(pg_temp.state('Nuovo'), 'approved v3 a3 revisione', '... and leaves the version as it was');

-- Badges and drafts ------------------------------------------------------------------------------
select tests.allowed('bob', $$select create_task_atomic(tests.account('Alfa'), pg_temp.project(), null, '{"name": "Bozza"}')$$,
  'bob creates another task');
select tests.allowed('bob', $$insert into task_prereviews (task_id, status) values (pg_temp.task('Bozza'), 'running')$$,
  'its pre-review runs');
select is(tests.read_as('bob', $$select string_agg((a->>'status') || ' v' || (a->>'version'), ',' order by a->>'status')
  from list_task_approvals(array[pg_temp.task('Nuovo'), pg_temp.task('Bozza'), pg_temp.task('Del titolare')]) a$$),
  'approved v3,prereview_running v1', 'badges: an approved task stays approved, a running pre-review shows over the draft');
select is(tests.read_as('bob', $$select (c->>'approval_required') || ' ' || (c->>'ai_review_required')
                                 from get_task_draft_review_context(pg_temp.project()) c$$),
          'true true', 'a member''s draft needs approval and the AI pre-review');
select is(tests.read_as('alice', $$select (c->>'approval_required') || ' ' || (c->>'ai_review_required')
                                   from get_task_draft_review_context(pg_temp.project()) c$$),
          'false false', 'the owner''s needs neither');

select * from finish();
rollback;
