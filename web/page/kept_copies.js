// The "Copies kept aside" part of the Your data dialog: every copy of the save file the app kept
// before a reset, a restore, a merge or a sync, newest first, each with its kind, time, training
// days and size (the wording is the C++ core's, save/kept_copies.hpp, as in the window). One is
// restored after the person has seen what it gives (it replaces the history, which is kept
// aside in its turn); one or all are deleted for good, after the person has said so. The app
// never deletes one by itself.
import { answer, daysAndTotal, say, startAgainWithIt, wasmText } from './data_dialog.js';
import { log } from './services.js';

function button(text, kind, onClick) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'button ' + kind;
  b.textContent = text;
  b.addEventListener('click', onClick);
  return b;
}

// Fills `section` and returns what the dialog calls each time it opens.
export function fillKeptSection(section) {
  const intro = document.createElement('p');
  intro.id = 'kept-intro';
  const list = document.createElement('ul');
  list.id = 'kept-list';
  list.className = 'kept-list';
  // The question a restore or a deletion asks before anything changes.
  const ask = document.createElement('div');
  ask.id = 'kept-ask';
  ask.className = 'data-choice';
  ask.setAttribute('role', 'group');
  ask.hidden = true;
  const asking = document.createElement('p');
  asking.id = 'kept-ask-text';
  ask.setAttribute('aria-labelledby', asking.id);
  const answers = document.createElement('div');
  answers.className = 'data-actions';
  ask.append(asking, answers);
  const deleteAll = button('Delete all copies for good', 'secondary', () => askToDelete(''));
  deleteAll.id = 'kept-delete-all';
  section.append(intro, list, ask, deleteAll);

  let focusBack = null;
  const closeAsk = () => {
    ask.hidden = true;
    answers.textContent = '';
  };
  const askWith = (text, choices) => {
    focusBack = document.activeElement;
    asking.textContent = text;
    answers.textContent = '';
    for (const c of choices) answers.append(c);
    ask.hidden = false;
    choices[0].focus();
  };
  const cancel = () => {
    closeAsk();
    say('Nothing was changed.');
    if (focusBack && focusBack.isConnected) focusBack.focus();
  };

  function askToRestore(copy) {
    const offer = answer('kept_offer', copy.name);
    if (offer.refusal) {
      say('This copy cannot be restored: ' + offer.refusal + '. Nothing was changed.');
      return;
    }
    const replace = button('Replace', 'primary', () => {
      closeAsk();
      const why = wasmText('kept_restore', copy.name);
      if (why) {
        say('The copy could not be restored: ' + why + '. Nothing was changed.');
        return;
      }
      log('restored the kept copy ' + copy.name + '; the save file before it is kept beside it');
      startAgainWithIt('Restored');
    });
    replace.id = 'kept-replace';
    const keep = button('Cancel', 'secondary', cancel);
    keep.id = 'kept-cancel';
    askWith('Replace: your history becomes this copy\'s, ' + daysAndTotal(offer.replace) +
            '. Your history now is kept aside first.', [replace, keep]);
  }

  function askToDelete(name) {
    const gone = button('Delete for good', 'primary', () => {
      closeAsk();
      const why = wasmText('kept_delete', name);
      show();
      if (why) {
        say('Not every copy could be deleted: ' + why + '.');
        return;
      }
      say(name ? 'The copy was deleted.' : 'Every copy was deleted.');
      (list.querySelector('button') || deleteAll).focus();
    });
    gone.id = 'kept-delete-confirm';
    const keep = button('Keep it', 'secondary', cancel);
    keep.id = 'kept-cancel';
    askWith(name ? 'Delete this copy for good? It cannot be brought back.'
      : 'Delete every copy kept aside for good? They cannot be brought back.', [keep, gone]);
  }

  function show() {
    closeAsk();
    const copies = answer('kept_copies');
    list.textContent = '';
    intro.textContent = copies.length
      ? 'The app keeps your save file aside before a reset, a restore, a merge or a sync ' +
        'replaces it, and never deletes a copy by itself.'
      : 'No copies are kept aside. The app keeps one before a reset, a restore, a merge or a ' +
        'sync replaces your save file.';
    deleteAll.hidden = copies.length < 2;
    copies.forEach((copy, i) => {
      const item = document.createElement('li');
      const line = document.createElement('p');
      line.id = 'kept-line-' + i;
      line.textContent = copy.line + '.';
      const actions = document.createElement('div');
      actions.className = 'data-actions';
      const restore = button('Restore', 'secondary', () => askToRestore(copy));
      restore.id = 'kept-restore-' + i;
      restore.setAttribute('aria-describedby', line.id);
      restore.disabled = !copy.saveFile;
      const remove = button('Delete', 'secondary', () => askToDelete(copy.name));
      remove.id = 'kept-delete-' + i;
      remove.setAttribute('aria-describedby', line.id);
      actions.append(restore, remove);
      item.append(line, actions);
      list.append(item);
    });
  }
  return show;
}
